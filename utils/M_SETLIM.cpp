/*
 * Confines the mouse to a cell range; column 79 becomes 632.
 */
#include "utils/utils.h"

namespace dk {

void M_SETLIM(int col_min, int col_max, int row_min, int row_max) {
    plat::mouse().set_limits_x(col_min * 8, col_max * 8);
    plat::mouse().set_limits_y(row_min * 8, row_max * 8);
}

}  // namespace dk

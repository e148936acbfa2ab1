/*
 * Shows the mouse cursor at (col, row), confined to rows row_min..24.
 */
#include "utils/utils.h"

namespace dk {

void M_OPEN(int row_min, int col, int row) {
    M_RESET();
    M_SETLIM(0, 79, row_min, 24);
    M_CURSET(col, row);
    M_CURSHO(1);
}

}  // namespace dk

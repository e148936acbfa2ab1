#include "utils/utils.h"

namespace dk {

// The mouse's cell without counting as a status poll: a press no poll has seen yet is
// left for the next M_CELL.
void M_WHERE(int& row, int& col) {
    int x = 0, y = 0;
    plat::mouse().position(x, y);
    col = x / 8;
    row = y / 8;
}

}  // namespace dk

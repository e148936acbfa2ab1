/*
 * Polls the mouse and converts its position to cells: 639 gives column 79.
 */
#include "utils/utils.h"

namespace dk {

void M_CELL(int& row, int& col, int& buttons) {
    int ax = 3, bx = 0, cx = 0, dx = 0;
    M_STATUS(ax, bx, cx, dx);
    buttons = bx;
    col = cx / 8;
    row = dx / 8;
}

}  // namespace dk

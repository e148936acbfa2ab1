/*
 * Places the mouse by cell, at 8 mouse units per cell.
 */
#include "utils/utils.h"

namespace dk {

void M_CURSET(int col, int row) { plat::mouse().set_position(col * 8, row * 8); }

}  // namespace dk

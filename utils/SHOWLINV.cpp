#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Vertical line; each end becomes the junction with the line it meets (1 single,
// 2 double, other none).
void SHOWLINV(int page, int col, int top, int bottom, int attr, int style, int topend,
              int bottomend) {
    if (!vmem::valid_page(page)) return;
    const bool single = style == 1;
    const int line = single ? 0xB3 : 0xBA;
    for (int r = top + 1; r < bottom; ++r) SHOWCHAR(page, r, col, attr, line);
    int tch = line, bch = line;
    if (topend == 1) tch = single ? 0xC2 : 0xD2;
    if (topend == 2) tch = single ? 0xD1 : 0xCB;
    if (bottomend == 1) bch = single ? 0xC1 : 0xD0;
    if (bottomend == 2) bch = single ? 0xCF : 0xCA;
    SHOWCHAR(page, top, col, attr, tch);
    if (bottom != top) SHOWCHAR(page, bottom, col, attr, bch);
}

}  // namespace dk

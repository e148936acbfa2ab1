#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Horizontal line; each end becomes the junction with the line it meets (1 single,
// 2 double, other none).
void SHOWLINH(int page, int row, int left, int right, int attr, int style, int leftend,
              int rightend) {
    if (!vmem::valid_page(page)) return;
    const bool single = style == 1;
    const int line = single ? 0xC4 : 0xCD;
    for (int c = left + 1; c < right; ++c) SHOWCHAR(page, row, c, attr, line);
    int lch = line, rch = line;
    if (leftend == 1) lch = single ? 0xC3 : 0xC6;
    if (leftend == 2) lch = single ? 0xC7 : 0xCC;
    if (rightend == 1) rch = single ? 0xB4 : 0xB5;
    if (rightend == 2) rch = single ? 0xB6 : 0xB9;
    SHOWCHAR(page, row, left, attr, lch);
    if (right != left) SHOWCHAR(page, row, right, attr, rch);
}

}  // namespace dk

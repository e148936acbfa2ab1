/*
 * Draws a framed, emptied rectangle by overwriting in layers: blanks first, then the sides, then
 * the top and bottom rows, and the corners last.
 */
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Clears the rectangle and frames it: style 1 single, any other double, per side pair.
void SHOWBOX(int page, int top, int left, int bottom, int right, int attr, int hstyle,
             int vstyle) {
    if (!vmem::valid_page(page)) return;
    W_CLEAR(page, top, left, bottom, right, attr);
    const bool hs = hstyle == 1, vs = vstyle == 1;
    const int hch = hs ? 0xC4 : 0xCD;
    const int vch = vs ? 0xB3 : 0xBA;
    for (int r = top; r <= bottom; ++r) {
        SHOWCHAR(page, r, left, attr, vch);
        SHOWCHAR(page, r, right, attr, vch);
    }
    for (int c = left; c <= right; ++c) {
        SHOWCHAR(page, top, c, attr, hch);
        SHOWCHAR(page, bottom, c, attr, hch);
    }
    int tl, tr, bl, br;
    if (vs && hs) {
        tl = 0xDA; tr = 0xBF; bl = 0xC0; br = 0xD9;
    } else if (vs) {
        // hstyle 2 with vstyle 1 lands here: 0xB3 sides meet 0xCD rows in corners such as 0xD5.
        tl = 0xD5; tr = 0xB8; bl = 0xD4; br = 0xBE;
    } else if (hs) {
        tl = 0xD6; tr = 0xB7; bl = 0xD3; br = 0xBD;
    } else {
        tl = 0xC9; tr = 0xBB; bl = 0xC8; br = 0xBC;
    }
    // Written after the edges, whose loops both put a plain line character into these four cells.
    SHOWCHAR(page, top, left, attr, tl);
    SHOWCHAR(page, top, right, attr, tr);
    SHOWCHAR(page, bottom, left, attr, bl);
    SHOWCHAR(page, bottom, right, attr, br);
}

}  // namespace dk

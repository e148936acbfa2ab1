/*
 * Clips the rectangle, moves the surviving rows with copy_row and then blanks the freed ones with
 * blank_row. Both helpers change the cell bytes and the Unicode plane together, so the two stay in
 * step. They do no checks of their own and rely on the page test and the clip coming first.
 */
#include <algorithm>
#include <cstring>

#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

namespace {
void blank_row(int page, int row, int left, int right, int attr) {
    for (int c = left; c <= right; ++c) {
        uint8_t* p = vmem::cell(page, row, c);
        p[0] = ' ';
        if (attr != -1) p[1] = static_cast<uint8_t>(attr);
        vmem::text_at(page, row, c) = {};
    }
}
void copy_row(int page, int from, int to, int left, int right) {
    std::memmove(vmem::cell(page, to, left), vmem::cell(page, from, left),
                 static_cast<size_t>(right - left + 1) * 2);
    std::copy_n(&vmem::text_at(page, from, left), right - left + 1, &vmem::text_at(page, to, left));
}
}  // namespace

// Shows the page and scrolls the rectangle up (lines > 0) or down (lines < 0); the rows
// that come free, or the whole rectangle for lines 0, become blanks in attr.
void W_SCROLL(int page, int top, int left, int bottom, int right, int attr, int lines) {
    if (!vmem::valid_page(page)) return;
    SETVPAGE(page);
    if (!vmem::clip(top, left, bottom, right)) return;
    const int height = bottom - top + 1;
    // The height is the clipped one, so a scroll that leaves no visible row only blanks.
    if (lines == 0 || lines >= height || -lines >= height) {
        for (int r = top; r <= bottom; ++r) blank_row(page, r, left, right, attr);
        return;
    }
    if (lines > 0) {
        for (int r = top; r + lines <= bottom; ++r) copy_row(page, r + lines, r, left, right);
        for (int r = bottom - lines + 1; r <= bottom; ++r) blank_row(page, r, left, right, attr);
    } else {
        const int n = -lines;
        // Bottom up for the same reason.
        for (int r = bottom; r - n >= top; --r) copy_row(page, r - n, r, left, right);
        for (int r = top; r < top + n; ++r) blank_row(page, r, left, right, attr);
    }
}

}  // namespace dk

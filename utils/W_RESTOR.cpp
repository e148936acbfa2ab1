/*
 * Copies a saved block back to the screen row by row, character then attribute, and can free the
 * block afterwards.
 */
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Puts a saved rectangle back; with release the block is emptied and nothing returned.
ScreenBlock W_RESTOR(int page, int top, int left, int bottom, int right, ScreenBlock& buffer,
                     int release) {
    if (buffer.empty()) return {};
    // Two bytes per cell: rows 2..4 by columns 10..13 need 3 * 4 * 2 = 24 bytes, else nothing is
    // drawn.
    if (vmem::valid_page(page) && vmem::on_screen(top, left) && vmem::on_screen(bottom, right) &&
        buffer.size() == static_cast<size_t>((bottom - top + 1) * (right - left + 1) * 2)) {
        size_t i = 0;
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) {
                uint8_t* p = vmem::cell(page, r, c);
                p[0] = buffer[i++];
                p[1] = buffer[i++];
            }
    }
    // The block is released even when the check above kept it from being drawn.
    if (release) {
        buffer.clear();
        buffer.shrink_to_fit();
        return {};
    }
    return buffer;
}

}  // namespace dk

/*
 * Writes a block's bytes and its Unicode plane back into video memory cell by cell, then empties
 * the block or returns a copy of it.
 */
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Puts a saved rectangle back; with release the block is emptied and nothing returned.
ScreenBlock W_RESTOR(int page, int top, int left, int bottom, int right, ScreenBlock& buffer,
                     int release) {
    if (buffer.empty()) return {};
    // Nothing is clipped: a 3 by 10 rectangle needs exactly 60 bytes and 30 text entries,
    // otherwise no cell is written.
    if (vmem::valid_page(page) && vmem::on_screen(top, left) && vmem::on_screen(bottom, right) &&
        buffer.size() == static_cast<size_t>((bottom - top + 1) * (right - left + 1) * 2) &&
        buffer.text.size() * 2 == buffer.size()) {
        size_t i = 0;
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c, ++i) {
                uint8_t* p = vmem::cell(page, r, c);
                p[0] = buffer.bytes[i * 2];
                p[1] = buffer.bytes[i * 2 + 1];
                vmem::text_at(page, r, c) = buffer.text[i];
            }
    }
    // Reached even when the block did not fit.
    if (release) {
        buffer.release();
        return {};
    }
    return buffer;
}

}  // namespace dk

/*
 * Writes a saved block's characters, attributes and text back to a page from (row, col), running
 * on through the following rows, and returns the block unless release empties it.
 */
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

ScreenBlock L_RESTOR(int page, int row, int col, int count, ScreenBlock& buffer, int release) {
    if (buffer.empty()) return {};
    if (vmem::valid_page(page) && vmem::on_screen(row, col)) {
        const int start = row * plat::kCols + col;
        // A count beyond what the block holds is cut, so neither array is read past its end.
        const int cells = std::min<int>({count, static_cast<int>(buffer.size() / 2),
                                         static_cast<int>(buffer.text.size())});
        for (int i = 0; i < cells && start + i < plat::kRows * plat::kCols; ++i) {
            const int r = (start + i) / plat::kCols, c = (start + i) % plat::kCols;
            uint8_t* p = vmem::cell(page, r, c);
            p[0] = buffer.bytes[static_cast<size_t>(i) * 2];
            p[1] = buffer.bytes[static_cast<size_t>(i) * 2 + 1];
            vmem::text_at(page, r, c) = buffer.text[static_cast<size_t>(i)];
        }
    }
    // Happens even when the position was invalid and nothing was drawn.
    if (release) {
        buffer.release();
        return {};
    }
    return buffer;
}

}  // namespace dk

/*
 * Writes saved character and attribute pairs back to a page, wrapping over rows and stopping at
 * the end of the buffer or screen.
 */
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

ScreenBlock L_RESTOR(int page, int row, int col, int count, ScreenBlock& buffer, int release) {
    if (buffer.empty()) return {};
    if (vmem::valid_page(page) && vmem::on_screen(row, col)) {
        const int start = row * plat::kCols + col;
        const int cells = std::min<int>(count, static_cast<int>(buffer.size() / 2));
        for (int i = 0; i < cells && start + i < plat::kRows * plat::kCols; ++i) {
            uint8_t* p = vmem::cell(page, (start + i) / plat::kCols, (start + i) % plat::kCols);
            p[0] = buffer[static_cast<size_t>(i) * 2];
            p[1] = buffer[static_cast<size_t>(i) * 2 + 1];
        }
    }
    // Release also happens when the position was invalid and nothing was drawn; otherwise the
    // caller gets a copy.
    if (release) {
        buffer.clear();
        buffer.shrink_to_fit();
        return {};
    }
    return buffer;
}

}  // namespace dk

#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Saves count cells from (row, col), running on through the following rows.
ScreenBlock L_SAVE(int page, int row, int col, int count) {
    ScreenBlock block;
    if (!vmem::valid_page(page) || count <= 0 || !vmem::on_screen(row, col)) return block;
    const int start = row * plat::kCols + col;
    const int end = std::min(start + count, plat::kRows * plat::kCols);
    for (int pos = start; pos < end; ++pos) {
        const uint8_t* p = vmem::cell(page, pos / plat::kCols, pos % plat::kCols);
        block.bytes.push_back(p[0]);
        block.bytes.push_back(p[1]);
        block.text.push_back(vmem::text_at(page, pos / plat::kCols, pos % plat::kCols));
    }
    return block;
}

}  // namespace dk

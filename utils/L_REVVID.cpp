#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Swaps foreground and background colours of count cells; intensity and blink stay.
void L_REVVID(int page, int row, int col, int count) {
    if (!vmem::valid_page(page)) return;
    const int start = row * plat::kCols + col;
    for (int pos = start; pos < start + count; ++pos) {
        if (pos < 0 || pos >= plat::kRows * plat::kCols) continue;
        uint8_t& a = vmem::cell(page, pos / plat::kCols, pos % plat::kCols)[1];
        a = static_cast<uint8_t>((a & 0x80) | ((a & 0x07) << 4) | (a & 0x08) | ((a & 0x70) >> 4));
    }
}

}  // namespace dk

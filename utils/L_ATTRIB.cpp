/*
 * Recolours count cells but keeps their characters; the run wraps onto following rows, positions
 * off the screen are skipped, and attr -1 changes nothing.
 */
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

void L_ATTRIB(int page, int row, int col, int count, int attr) {
    if (!vmem::valid_page(page) || attr == -1) return;
    const int start = row * plat::kCols + col;
    for (int pos = start; pos < start + count; ++pos) {
        if (pos < 0 || pos >= plat::kRows * plat::kCols) continue;
        vmem::cell(page, pos / plat::kCols, pos % plat::kCols)[1] = static_cast<uint8_t>(attr);
    }
}

}  // namespace dk

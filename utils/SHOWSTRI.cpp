#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Writes at most len characters (never more than 81), stopping at a zero byte.
void SHOWSTRI(int page, int row, int col, int attr, std::string_view str, int len) {
    if (!vmem::valid_page(page)) return;
    const int limit = std::min(len, 81);
    const int start = row * plat::kCols + col;
    for (int i = 0; i < limit && static_cast<size_t>(i) < str.size(); ++i) {
        if (str[static_cast<size_t>(i)] == '\0') break;
        vmem::put_linear(page, start + i, static_cast<uint8_t>(str[static_cast<size_t>(i)]), attr);
    }
}

}  // namespace dk

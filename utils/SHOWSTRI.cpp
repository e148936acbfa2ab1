#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Writes at most len characters (never more than 81), stopping at a zero byte; UTF-8 text
// takes at most len cells.
void SHOWSTRI(int page, int row, int col, int attr, std::string_view str, int len,
              plat::TextForm form) {
    if (!vmem::valid_page(page)) return;
    const int limit = std::min(len, 81);
    const int start = row * plat::kCols + col;
    if (form == plat::TextForm::Utf8) {  // len counts cells
        plat::ClusterReader reader(str, form);
        plat::Cluster c;
        for (int used = 0; used < limit && reader.next(c);)
            used = vmem::put_within(page, start, used, limit, c, attr);
        return;
    }
    for (int i = 0; i < limit && static_cast<size_t>(i) < str.size(); ++i) {
        if (str[static_cast<size_t>(i)] == '\0') break;
        vmem::put_linear(page, start + i, static_cast<uint8_t>(str[static_cast<size_t>(i)]), attr);
    }
}

}  // namespace dk

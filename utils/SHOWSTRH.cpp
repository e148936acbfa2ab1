#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Writes a highlight-prefixed string: a byte 1..7 is not drawn and makes the next that
// many characters appear in hlattr.
void SHOWSTRH(int page, int row, int col, int attr, int hlattr, std::string_view str) {
    if (!vmem::valid_page(page)) return;
    int count = 0;
    int pos = row * plat::kCols + col;
    for (size_t i = 0; i < str.size() && str[i] != '\0'; ++i) {
        auto ch = static_cast<uint8_t>(str[i]);
        if (ch >= 1 && ch <= 7) {
            count = ch;
            if (++i >= str.size() || str[i] == '\0') break;
            ch = static_cast<uint8_t>(str[i]);
        }
        const int a = count > 0 ? hlattr : attr;
        --count;
        vmem::put_linear(page, pos++, ch, a);
    }
}

}  // namespace dk

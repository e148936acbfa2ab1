#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

namespace {
// The same for UTF-8 text: the counts are bytes 1..7 and count characters (clusters).
void ShowHighlightedUtf8(int page, int start, int attr, int hlattr, std::string_view str) {
    constexpr int kNoLimit = plat::kRows * plat::kCols;
    plat::ClusterReader reader(str, plat::TextForm::Utf8);
    plat::Cluster c;
    int count = 0;
    int used = 0;
    for (;;) {
        const int b = reader.peek_byte();
        if (b >= 1 && b <= 7) {
            count = b;
            reader.skip_byte();
        }
        if (!reader.next(c)) break;
        const int a = count > 0 ? hlattr : attr;
        --count;
        used = vmem::put_within(page, start, used, kNoLimit, c, a);
    }
}
}  // namespace

// Writes a highlight-prefixed string: a byte 1..7 is not drawn and makes the next that
// many characters appear in hlattr.
void SHOWSTRH(int page, int row, int col, int attr, int hlattr, std::string_view str,
              plat::TextForm form) {
    if (!vmem::valid_page(page)) return;
    if (form == plat::TextForm::Utf8) {
        ShowHighlightedUtf8(page, row * plat::kCols + col, attr, hlattr, str);
        return;
    }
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

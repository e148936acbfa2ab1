#include "show/show.h"
#include "utils/vmem.h"

namespace dk {

std::array<uint8_t, 40> HiliteChar = [] {
    std::array<uint8_t, 40> a{};
    a.fill(' ');
    return a;
}();
std::array<int16_t, 20> HiliteLen{};

// Writes straight into page 0 from (x, y) on, turning highlight markers back into their
// characters: a marker starts a span in hilite as long as its term.
void WriteStringHilite(int x, int y, int count, int attrib, int hilite,
                       std::span<const uint8_t> str) {
    int pos = x * plat::kCols + y;
    int attr = attrib;
    int span_left = 0;
    for (size_t i = 0; i < str.size(); ++i) {
        if (count > 0 && i >= static_cast<size_t>(count)) break;
        const uint8_t b = str[i];
        if (b == 0) break;
        uint8_t ch = b;
        if (b < 0x20) {
            attr = hilite;
            ch = HiliteChar[b];
            span_left = HiliteLen[static_cast<size_t>((b - 1) / 2)];
        } else if (span_left <= 0) {
            attr = attrib;
        }
        vmem::put_linear(0, pos++, ch, attr);
        --span_left;
    }
}

}  // namespace dk

#include <algorithm>
#include <functional>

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

TextHighlights Utf8Hilites;

bool TextHighlights::covers(const uint8_t* p) const {
    // Addresses outside the copy (another record, or a copy that has moved) never match.
    if (base == nullptr || std::less<const uint8_t*>()(p, base) || !std::less<const uint8_t*>()(p, base + size))
        return false;
    const size_t at = static_cast<size_t>(p - base);
    const auto after = std::upper_bound(spans.begin(), spans.end(), at,
                                        [](size_t v, const words::Span& s) { return v < s.offset; });
    return std::any_of(spans.begin(), after, [at](const words::Span& s) { return at < s.offset + s.length; });
}

void WriteTextHilite(int row, int col, int first, int cells, int attrib, int hilite,
                     std::span<const uint8_t> str) {
    const int start = row * plat::kCols + col;
    const std::string_view text(reinterpret_cast<const char*>(str.data()), str.size());
    plat::ClusterReader reader(text, plat::TextForm::Utf8);
    plat::Cluster c;
    int column = 0;  // display column of the text where the next character starts
    for (int used = 0; used < cells;) {
        const size_t at = reader.offset();
        if (!NextRecordCluster(reader, c)) break;
        const int attr = Utf8Hilites.covers(str.data() + at) ? hilite : attrib;
        const int left = column;
        column += c.width;
        if (column <= first) continue;
        if (left < first) {  // a double-width character cut by the left edge
            used = vmem::put_within(0, start, used, cells, plat::Cluster{}, attr);
            continue;
        }
        used = vmem::put_within(0, start, used, cells, c, attr);
    }
}

}  // namespace dk

/*
 * Splits text, as code page 437 or UTF-8 bytes, into clusters (a base character with the marks
 * over it) and measures it in screen cells. ClusterReader::peek decodes the next drawn character
 * without moving; next builds a cluster from it and moves pos_ past the bytes used. The free
 * functions each run a new reader from the start of the text, so a call costs time in proportion
 * to the bytes it passes. Offsets count bytes and widths count cells, and a zero byte ends the
 * text.
 */
#include "platform/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <vector>

#include "platform/cp437.h"

namespace plat {

namespace {

constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kDelete = 0x7F;

// What a decoded code point is drawn as, or 0 when it is not drawn at all.
char32_t drawable(char32_t ch) {
    if (ch < 0x20 || ch == kDelete) return cp437_to_unicode(static_cast<uint8_t>(ch));
    // A terminal may act on these as controls (U+009B starts a control sequence), so they must not
    // reach the screen as they are.
    if (ch >= kFirstC1 && ch <= kLastC1) return kReplacementChar;
    switch (u_charType(static_cast<UChar32>(ch))) {
        // Zero makes peek skip the character, for instance a zero-width joiner, and count its
        // bytes with whatever follows.
        case U_FORMAT_CHAR: return 0;
        case U_UNASSIGNED:
        case U_SURROGATE: return kReplacementChar;
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR: return U' ';
        default: return ch;
    }
}

}  // namespace

bool is_combining_mark(char32_t ch) {
    const auto type = u_charType(static_cast<UChar32>(ch));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

int char_width(char32_t ch) {
    if (is_combining_mark(ch)) return 0;
    const auto eaw = u_getIntPropertyValue(static_cast<UChar32>(ch), UCHAR_EAST_ASIAN_WIDTH);
    // East Asian "ambiguous" characters fall in the one-cell case.
    return eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH ? 2 : 1;
}

std::string Cluster::utf8() const {
    std::string out;
    append_utf8(out, base);
    for (int i = 0; i < mark_count; ++i) append_utf8(out, marks[static_cast<size_t>(i)]);
    return out;
}

int ClusterReader::peek_byte() const {
    return pos_ < text_.size() ? static_cast<uint8_t>(text_[pos_]) : -1;
}

char32_t ClusterReader::peek(size_t& length) const {
    size_t at = pos_;
    while (at < text_.size() && text_[at] != '\0') {
        if (form_ == TextForm::Cp437) {
            length = at + 1 - pos_;
            return cp437_to_unicode(static_cast<uint8_t>(text_[at]));
        }
        const auto* s = reinterpret_cast<const uint8_t*>(text_.data());
        const auto n = static_cast<int32_t>(text_.size());
        auto i = static_cast<int32_t>(at);
        UChar32 c = 0;
        // Moves i on by at least one byte even for ill-formed input, where c is negative, so the
        // loop always advances.
        U8_NEXT(s, i, n, c);
        at = static_cast<size_t>(i);
        const char32_t shown = c < 0 ? kReplacementChar : drawable(static_cast<char32_t>(c));
        if (shown != 0) {
            length = at - pos_;
            return shown;
        }
    }
    length = at - pos_;
    return 0;
}

bool ClusterReader::next(Cluster& out) {
    size_t length = 0;
    const char32_t ch = peek(length);
    const size_t start = pos_;
    // Done before the end test, so undrawn characters at the end of the text are consumed too.
    pos_ += length;
    if (ch == 0) return false;
    out = Cluster{};
    if (form_ == TextForm::Cp437) {
        out.base = ch;
        out.byte = static_cast<uint8_t>(text_[start]);
        return true;
    }
    if (is_combining_mark(ch)) {
        out.marks[0] = ch;
        out.mark_count = 1;
    } else {
        out.base = ch;
        out.width = char_width(ch);
    }
    for (;;) {
        const char32_t mark = peek(length);
        if (mark == 0 || !is_combining_mark(mark)) break;
        pos_ += length;
        // Marks beyond kClusterMarks are dropped, but their bytes are already consumed, so they
        // cannot start a cluster of their own.
        if (out.mark_count < kClusterMarks) out.marks[static_cast<size_t>(out.mark_count++)] = mark;
    }
    return true;
}

int display_width(std::string_view text, TextForm form) {
    ClusterReader reader(text, form);
    Cluster c;
    int width = 0;
    while (reader.next(c)) width += c.width;
    return width;
}

int cluster_count(std::string_view text, TextForm form) {
    ClusterReader reader(text, form);
    Cluster c;
    int count = 0;
    while (reader.next(c)) ++count;
    return count;
}

size_t prefix_fitting(std::string_view text, TextForm form, int cells) {
    ClusterReader reader(text, form);
    Cluster c;
    int width = 0;
    size_t end = 0;
    while (reader.next(c) && width + c.width <= cells) {
        width += c.width;
        // Taken only after a cluster fits, as the reader has by then passed the one that does not:
        // of 2-cell characters, 3 cells hold one.
        end = reader.offset();
    }
    return end;
}

bool wider_than(std::string_view text, TextForm form, int cells) {
    ClusterReader reader(text, form);
    Cluster c;
    int width = 0;
    while (reader.next(c))
        if ((width += c.width) > cells) return true;
    return false;
}

size_t wrap_offset(std::string_view text, TextForm form, int cells, int lookback, int fallback_cells) {
    // The characters up to the one that holds cell `cells` (counted from 0): where each
    // starts, and where the last ends.
    std::vector<size_t> at;
    ClusterReader reader(text, form);
    Cluster c;
    // at[i] is the end of cluster i. For "hello world" and 5 cells it holds 1 to 6; the last
    // cluster is the space, so with a lookback of 1 the result is 6 and the space stays on the
    // first line.
    for (int col = 0; col <= cells && reader.next(c); col += c.width) at.push_back(reader.offset());
    if (at.empty()) return text.size();
    const size_t k = at.size() - 1;
    for (size_t back = 0; back < static_cast<size_t>(std::max(lookback, 0)) && back <= k; ++back) {
        const size_t i = k - back;
        const size_t from = i == 0 ? 0 : at[i - 1];
        // The length test rejects a space that carries a mark.
        if (text[from] == ' ' && at[i] - from == 1) return at[i];
    }
    // At least one cluster is taken, even if it is wider than fallback_cells.
    return std::max(at.front(), prefix_fitting(text, form, fallback_cells));
}

size_t cluster_offset(std::string_view text, TextForm form, int index) {
    ClusterReader reader(text, form);
    Cluster c;
    size_t at = 0;
    for (int i = 0; i < index && reader.next(c); ++i) at = reader.offset();
    return at;
}

std::string column_slice(std::string_view text, TextForm form, int first, int cells) {
    std::string out;
    if (cells <= 0) return out;
    const int last = first + cells;  // one past the window
    ClusterReader reader(text, form);
    Cluster c;
    int col = 0;
    size_t start = 0;
    while (col < last && reader.next(c)) {
        const int end = col + c.width;
        if (end > first) {
            // A wide character cut by a window edge leaves spaces for its visible part: at columns
            // 3 and 4 with first 4, it gives one space. Text that ends inside the window is not
            // padded.
            if (col >= first && end <= last) out.append(text.substr(start, reader.offset() - start));
            else out.append(static_cast<size_t>(std::min(end, last) - std::max(col, first)), ' ');
        }
        col = end;
        start = reader.offset();
    }
    return out;
}

}  // namespace plat

// The record output layout of one field.
#include "writer/outlayout.h"

#include <algorithm>

#include "formats/utf8text.h"

namespace dk {

namespace {

void Append(std::string& out, std::span<const uint8_t> bytes) {
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A zero byte among the first L - 1 bytes makes the text pre-formatted.
bool IsPreformatted(std::span<const uint8_t> text) {
    if (text.size() < 2) return false;
    return std::find(text.begin(), text.end() - 1, 0) != text.end() - 1;
}

// Every part that ends with a zero byte, without it, then the continuation; a last part
// after the last zero byte in full.
void AppendPreformatted(std::string& out, std::span<const uint8_t> text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != 0) continue;
        Append(out, text.subspan(start, i - start));
        out += kOutputContinuation;
        start = i + 1;
    }
    Append(out, text.subspan(start));
}

// Lines of 60: look back from the byte 60 after the line start, that byte included, over
// at most 31 bytes for a blank; the line ends after it, or is 31 bytes long without one.
void AppendWrapped(std::string& out, std::span<const uint8_t> text) {
    constexpr size_t width = kOutputWidth;
    constexpr size_t lookback = 31;
    size_t start = 0;
    while (text.size() - start > width) {
        const size_t p = start + width;
        size_t next = p - 29;
        for (size_t back = 0; back < lookback; ++back) {
            if (text[p - back] == ' ') {
                next = p - back + 1;
                break;
            }
        }
        Append(out, text.subspan(start, next - start));
        out += kOutputContinuation;
        start = next;
    }
    Append(out, text.subspan(start));
}

// ---------------------------------------------------------------- UTF-8
constexpr char kParagraphMark = '\xFF';

// One paragraph wrapped by the rule of AppendWrapped, counted in cells and characters: a
// line takes at most 60 cells, a double-width character two, and is never cut inside a
// character (its combining marks stay with it).
void AppendWrappedCells(std::string& out, std::string_view text) {
    constexpr auto kUtf8 = plat::TextForm::Utf8;
    constexpr int lookback = 31;
    size_t start = 0;
    while (plat::wider_than(text.substr(start), kUtf8, kOutputWidth)) {
        const size_t end = start + plat::wrap_offset(text.substr(start), kUtf8, kOutputWidth, lookback, kOutputWidth - 29);
        out.append(text.substr(start, end - start));
        out += kOutputContinuation;
        start = end;
    }
    out.append(text.substr(start));
}

// Text (bytes not UTF-8 already replaced) laid out: the parts between line ends (zero
// bytes of pre-formatted text, paragraph marks) each followed by the continuation, the
// parts of text that is not pre-formatted wrapped.
void AppendUtf8(std::string& out, std::string_view text, bool preformatted) {
    const std::string_view ends = preformatted ? std::string_view("\0\xFF", 2) : std::string_view("\xFF", 1);
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of(ends, start);
        const std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (preformatted) out += part;
        else AppendWrappedCells(out, part);
        if (end == std::string_view::npos) break;
        out += kOutputContinuation;
        start = end + 1;
    }
}

void AppendUtf8Field(std::string& out, std::span<const uint8_t> text) {
    // Well formed, the paragraph marks kept (0xFF never begins a UTF-8 sequence).
    std::string clean;
    const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
    for (size_t from = 0;;) {
        const size_t mark = bytes.find(kParagraphMark, from);
        fmt::AppendWellFormedUtf8(clean, bytes.substr(from, mark == std::string_view::npos ? std::string_view::npos : mark - from));
        if (mark == std::string_view::npos) break;
        clean += kParagraphMark;
        from = mark + 1;
    }
    AppendUtf8(out, clean, IsPreformatted(text));
}

}  // namespace

void AppendOutputField(std::string& out, std::string_view name, std::span<const uint8_t> text, plat::TextForm form) {
    if (form == plat::TextForm::Utf8) {
        // The name in 12 cells, never cut inside a character.
        std::string well_formed;
        fmt::AppendWellFormedUtf8(well_formed, name);
        std::string head = plat::column_slice(well_formed, form, 0, kOutputNameWidth);
        head.append(static_cast<size_t>(std::max(0, kOutputNameWidth - plat::display_width(head, form))), ' ');
        out += head;
        AppendUtf8Field(out, text);
        out += kOutputLineEnd;
        return;
    }
    std::string head(name.substr(0, kOutputNameWidth));
    head.resize(kOutputNameWidth, ' ');
    out += head;
    if (IsPreformatted(text)) {
        AppendPreformatted(out, text);
    } else if (text.size() <= static_cast<size_t>(kOutputWidth)) {
        Append(out, text);
    } else {
        AppendWrapped(out, text);
    }
    out += kOutputLineEnd;
}

}  // namespace dk

// The record output layout of one field.
#include "writer/outlayout.h"

#include <algorithm>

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

}  // namespace

void AppendOutputField(std::string& out, std::string_view name, std::span<const uint8_t> text) {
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

/*
 * Decodes, checks and repairs UTF-8. Utf8Sequence alone decides whether a multi-byte sequence is
 * well formed; FirstInvalidUtf8 steps by the lengths it returns, and AppendWellFormedUtf8 copies
 * the stretches between the offsets found that way. Utf8CutBefore looks only at continuation bits
 * and validates nothing.
 */
#include "formats/utf8text.h"

#include <algorithm>

namespace dk::fmt {

size_t Utf8Sequence(std::string_view s, char32_t& ch) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) {
        ch = b0;
        return 1;
    }
    size_t extra = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // Must precede the loop, which reads up to s[extra].
    if (s.size() <= extra) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Refuses values that a shorter form could hold: E0 80 AF decodes to 0x2F, below the 0x800 a
    // three-byte sequence must reach.
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    ch = cp;
    return extra + 1;
}

size_t FirstInvalidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t ch = 0;
        const size_t n = Utf8Sequence(s.substr(i), ch);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

size_t AppendWellFormedUtf8(std::string& out, std::string_view s) {
    size_t replaced = 0;
    while (!s.empty()) {
        const size_t bad = FirstInvalidUtf8(s);
        if (bad == std::string_view::npos) {
            out.append(s);
            break;
        }
        out.append(s.substr(0, bad));
        out += "\xEF\xBF\xBD";  // U+FFFD
        ++replaced;
        // Drops one byte and tries again from the next, so E2 82 before "A" gives two replacements
        // and keeps the "A".
        s.remove_prefix(bad + 1);
    }
    return replaced;
}

// With "a" followed by E2 82 AC, a cut at 3 moves back to 1. A cut at or past the end returns the
// size without reading a byte.
size_t Utf8CutBefore(std::string_view s, size_t at) {
    at = std::min(at, s.size());
    while (at > 0 && at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
}

}  // namespace dk::fmt

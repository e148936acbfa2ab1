// Messages for standard error with control bytes shown as \xNN.
#include "platform/safe_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace plat {

namespace {

void append_escape(std::string& out, uint8_t byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// Characters a terminal acts on rather than shows, or that reorder the text around them.
bool is_format_control(char32_t ch) {
    return (ch >= 0x80 && ch <= 0x9F) || ch == 0x200E || ch == 0x200F || ch == 0x2028 ||
           ch == 0x2029 || (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}

// The length of the well-formed UTF-8 sequence at the start of s (0 if there is none),
// with its character.
size_t utf8_sequence(std::string_view s, char32_t& ch) {
    const auto b0 = static_cast<uint8_t>(s[0]);
    size_t len = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, ch = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, ch = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, ch = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<uint8_t>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        ch = (ch << 6) | (b & 0x3F);
    }
    if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
    return len;
}

// Whether the bytes from 0x80 up all form well-formed UTF-8 sequences.
bool is_utf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        char32_t ch = 0;
        if (static_cast<uint8_t>(bytes[i]) < 0x80) {
            ++i;
        } else if (const size_t len = utf8_sequence(bytes.substr(i), ch); len > 0) {
            i += len;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string safe_text(std::string_view bytes) {
    const bool utf8 = is_utf8(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        char32_t ch = 0;
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
            ++i;
        } else if (b < 0x80) {
            append_escape(out, b);
            ++i;
        } else if (!utf8) {
            append_utf8(out, cp437_to_unicode(b));
            ++i;
        } else {
            const size_t len = utf8_sequence(bytes.substr(i), ch);
            if (is_format_control(ch)) {
                for (size_t k = 0; k < len; ++k) append_escape(out, static_cast<uint8_t>(bytes[i + k]));
            } else {
                out.append(bytes.substr(i, len));
            }
            i += len;
        }
    }
    return out;
}

}  // namespace plat

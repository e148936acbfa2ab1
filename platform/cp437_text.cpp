// UTF-8 text -> code page 437: the builder's text, the help source and typed queries all
// become bytes here, so that the same text gives the same bytes everywhere. The byte of a
// character is the glyph table's (platform/cp437.cpp); characters the code page lacks get
// a close stand-in.
#include <iconv.h>
#include <locale.h>  // newlocale/uselocale: the transliteration tables of a UTF-8 locale

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/cp437_text.h"

namespace plat {
namespace {

// Characters outside the code page that have a close stand-in (one or more bytes).
struct Fold {
    char32_t cp;
    const char* text;
};
constexpr Fold kFolds[] = {
    {0x00A0, " "},   {0x00C0, "A"},   {0x00C1, "A"},   {0x00C2, "A"},   {0x00C3, "A"},
    {0x00C8, "E"},   {0x00CA, "E"},   {0x00CB, "E"},   {0x00CC, "I"},   {0x00CD, "I"},
    {0x00CE, "I"},   {0x00CF, "I"},   {0x00D0, "D"},   {0x00D2, "O"},   {0x00D3, "O"},
    {0x00D4, "O"},   {0x00D5, "O"},   {0x00D7, "x"},   {0x00D8, "O"},   {0x00D9, "U"},
    {0x00DA, "U"},   {0x00DB, "U"},   {0x00DD, "Y"},   {0x00DE, "Th"},  {0x00E3, "a"},
    {0x00F0, "d"},   {0x00F5, "o"},   {0x00F8, "o"},   {0x00FD, "y"},   {0x00FE, "th"},
    {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x00B4, "'"},   {0x00B8, ","},   {0x00B9, "1"},
    {0x00B3, "3"},   {0x00BE, "3/4"}, {0x00A4, "$"},   {0x00A6, "|"},   {0x00A8, "\""},
    {0x00AF, "-"},   {0x0152, "OE"},  {0x0153, "oe"},  {0x0160, "S"},   {0x0161, "s"},
    {0x017D, "Z"},   {0x017E, "z"},   {0x0178, "Y"},   {0x0141, "L"},   {0x0142, "l"},
    {0x0151, "\x94"}, {0x0171, "\x81"}, {0x0150, "\x99"}, {0x0170, "\x9A"},
    {0x03B2, "\xE1"}, {0x03BC, "\xE6"}, {0x03A0, "\xE3"}, {0x2211, "\xE4"}, {0x2208, "\xEE"},
    {0x2126, "\xEA"}, {0x2205, "\xED"}, {0x2013, "-"},   {0x2014, "--"},  {0x2010, "-"},
    {0x2011, "-"},   {0x2212, "-"},   {0x2018, "'"},   {0x2019, "'"},   {0x201A, ","},
    {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},  {0x2026, "..."}, {0x2032, "'"},
    {0x2033, "\""},  {0x2039, "<"},   {0x203A, ">"},   {0x20AC, "EUR"}, {0x2122, "TM"},
    {0x2264, "\xF3"}, {0x2265, "\xF2"}, {0x21D2, "=>"},  {0x21D0, "<="},  {0x2260, "/="},
    {0x00AD, "-"},   {0x2002, " "},   {0x2003, " "},   {0x2009, " "},   {0x200B, ""},
    {0xFEFF, ""},
};

// Stand-ins for the glyphs of bytes 0x01-0x1F, which record text must not contain (the
// record display uses those bytes as highlight markers).
constexpr Fold kLowFolds[] = {
    {0x2191, "^"}, {0x2193, "v"}, {0x2192, "->"}, {0x2190, "<-"}, {0x2194, "<->"},
    {0x2195, "^v"}, {0x2022, "\xF9"}, {0x25BA, ">"}, {0x25C4, "<"}, {0x25B2, "^"},
    {0x25BC, "v"}, {0x203C, "!!"},
};

// Decodes one UTF-8 sequence at text[i]; returns the code point (or -1 for an invalid
// byte) and advances i.
long decode_utf8(std::string_view text, size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
    else { ++i; return -1; }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= text.size()) { ++i; return -1; }
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return -1; }
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return -1; }
    i += extra + 1;
    return static_cast<long>(cp);
}

// The nearest code page 437 text of a character the tables above lack, from the C
// library's transliteration (\u0169 -> u, \u0142 -> l, \u2192 -> ->); "" when nothing fits.
// Results are kept, since real text repeats the same few characters: by each thread too,
// so that threads converting text side by side do not wait on one another for the shared
// ones. The C library takes its transliteration rules from the locale; the C locale knows
// only a few, so the conversion runs in a UTF-8 locale for this thread alone (the process's
// stays as it is).
std::string transliterate_shared(char32_t cp);
std::string transliterate(char32_t cp) {
    thread_local std::map<char32_t, std::string> mine;
    if (const auto it = mine.find(cp); it != mine.end()) return it->second;
    return mine.emplace(cp, transliterate_shared(cp)).first->second;
}
std::string transliterate_shared(char32_t cp) {
    static std::mutex lock;
    static std::map<char32_t, std::string> known;
    static iconv_t cd = iconv_open("CP437//TRANSLIT", "UTF-32LE");
    static locale_t utf8 = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    }();
    const std::lock_guard<std::mutex> hold(lock);
    if (const auto it = known.find(cp); it != known.end()) return it->second;
    std::string result;
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                      static_cast<char>((cp >> 16) & 0xFF), static_cast<char>(cp >> 24)};
        char out[16];
        char* ip = in;
        char* op = out;
        size_t il = sizeof in, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const locale_t before = utf8 ? uselocale(utf8) : static_cast<locale_t>(nullptr);
        const size_t done = iconv(cd, &ip, &il, &op, &ol);
        if (utf8) uselocale(before);
        if (done != static_cast<size_t>(-1) && il == 0) {
            result.assign(out, static_cast<size_t>(op - out));
            // "?" is what the transliteration gives when nothing fits.
            if (result == "?") result.clear();
        }
    }
    known.emplace(cp, result);
    return result;
}

}  // namespace

bool append_cp437_char(std::string& out, char32_t cp, Cp437Use use) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return true;
    }
    if (use == Cp437Use::Text)
        for (const Fold& f : kLowFolds)
            if (f.cp == cp) {
                out += f.text;
                return true;
            }
    for (const Fold& f : kFolds)
        if (f.cp == cp) {
            out += f.text;
            return true;
        }
    auto allowed = [use](unsigned char b) { return b >= 0x20 || (use == Cp437Use::Help && b > 7 && b != 0x0A && b != 0x0D); };
    if (const auto byte = unicode_to_cp437(cp)) {
        if (!allowed(*byte)) return false;
        out.push_back(static_cast<char>(*byte));
        return true;
    }
    const std::string near = transliterate(cp);
    if (near.empty() || !std::all_of(near.begin(), near.end(), [&](char c) { return allowed(static_cast<unsigned char>(c)); }))
        return false;
    out += near;
    return true;
}

bool has_cp437_form(char32_t cp) {
    if (cp < 0x80) return true;
    // Bytes below 0x20 are blanks in record text and 0xFF marks paragraphs: the characters
    // of those glyphs are written as stand-ins.
    const auto byte = unicode_to_cp437(cp);
    return byte && *byte >= 0x20 && *byte != 0xFF;
}

void append_cp437(std::string& out, std::string_view text, std::u32string* lost, Cp437Use use, std::u32string* changed) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t at = i;
        // ASCII runs need no look-up.
        while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
        out.append(text.substr(at, i - at));
        if (i >= text.size()) break;
        const long cp = decode_utf8(text, i);
        if (cp < 0 || !append_cp437_char(out, static_cast<char32_t>(cp), use)) {
            out.push_back('?');
            if (lost) lost->push_back(cp < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(cp));
        } else if (changed && !has_cp437_form(static_cast<char32_t>(cp))) {
            changed->push_back(static_cast<char32_t>(cp));
        }
    }
}

std::string utf8_to_cp437(std::string_view text, int* replaced, Cp437Use use, std::u32string* lost) {
    std::string out;
    out.reserve(text.size());
    std::u32string missing;
    append_cp437(out, text, &missing, use);
    if (replaced) *replaced += static_cast<int>(missing.size());
    if (lost) lost->append(missing);
    return out;
}

}  // namespace plat

// What the terminal is sent for a cell, for a UTF-8 locale and for one that lacks most
// characters.
#include "platform/terminal_glyph.h"

#include <gtest/gtest.h>

namespace {

using plat::ShownCell;
using plat::term::terminal_glyph;

// A UTF-8 locale: CJK wide, combining marks zero, everything else one cell.
int utf8_width(wchar_t ch) {
    if (ch == 0x0301) return 0;
    if (ch >= 0x4E00 && ch <= 0x9FFF) return 2;
    return 1;
}
// A Latin-1 locale: nothing beyond U+00FF, no combining marks.
int latin1_width(wchar_t ch) { return ch <= 0xFF ? 1 : -1; }
std::wstring latin1_nearest(std::u32string_view text) {
    if (text == U"\u0142") return L"l";
    if (text == U"e\u0301") return L"\u00E9";
    return L"";
}
std::wstring no_nearest(std::u32string_view) { return L""; }

ShownCell unicode(char32_t base, int width = 1, char32_t mark = 0) {
    ShownCell s;
    s.base = base;
    s.width = width;
    s.marks[0] = mark;
    return s;
}

TEST(TerminalGlyph, CharactersDrawnAsTheyAreOrByTheirNearestForm) {
    struct Case {
        ShownCell cell;
        bool latin1;
        std::wstring first, second;
        bool wide, substituted;
    };
    ShownCell byte;
    byte.byte = 0x82;
    const Case cases[] = {
        {byte, false, L"\u00E9", L"", false, false},                 // code page 437 é
        {byte, true, L"\u00E9", L"", false, false},                  // unchanged in any locale
        {unicode(U'\u0142'), false, L"\u0142", L"", false, false},   // ł
        {unicode(U'\u4E2D', 2), false, L"\u4E2D", L"", true, false}, // 中 over two cells
        {unicode(U'e', 1, U'\u0301'), false, L"e\u0301", L"", false, false},
        {unicode(U'\u0142'), true, L"l", L"", false, true},          // transliterated
        {unicode(U'\u4E2D', 2), true, L"?", L" ", false, true},      // nothing fits
        {unicode(U'e', 1, U'\u0301'), true, L"\u00E9", L"", false, true}, // precomposed
        {unicode(U'a', 1, U'\u0301'), true, L"a", L"", false, true}, // the mark dropped
    };
    for (const Case& c : cases) {
        const auto g = c.latin1 ? terminal_glyph(c.cell, latin1_width, latin1_nearest)
                                : terminal_glyph(c.cell, utf8_width, no_nearest);
        EXPECT_EQ(g.cells[0], c.first) << static_cast<int>(c.cell.base);
        EXPECT_EQ(g.cells[1], c.second) << static_cast<int>(c.cell.base);
        EXPECT_EQ(g.wide, c.wide) << static_cast<int>(c.cell.base);
        EXPECT_EQ(g.substituted, c.substituted) << static_cast<int>(c.cell.base);
    }
}

TEST(TerminalGlyph, AWidthTheTerminalDisagreesWithIsNeverSent) {
    // The locale thinks the character is narrow where the screen gave it two cells: its
    // nearest form or "?" fills both cells, so the columns after it stay in place.
    const auto narrow = [](wchar_t) { return 1; };
    const auto g = terminal_glyph(unicode(U'\u4E2D', 2), narrow, no_nearest);
    EXPECT_FALSE(g.wide);
    EXPECT_EQ(g.cells[0], L"?");
    EXPECT_EQ(g.cells[1], L" ");
    EXPECT_TRUE(g.substituted);
}

}  // namespace

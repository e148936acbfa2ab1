/*
 * Checks how a text-mode attribute byte becomes a terminal cell style at three colour depths, and
 * how a finished style is numbered as a colour combination. The first two tests walk tables of
 * bytes, one for exact results and one for pairs that must differ; the last two loop over the
 * colour bits. Each byte goes through cell_style first, and the last test hands that result on to
 * color_combination. The tests share no state, so they can run in any order.
 */
#include "platform/terminal_style.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using plat::term::CellStyle;
using plat::term::ColorDepth;
using plat::term::cell_style;

// The byte splits into foreground (bits 0-3), background (bits 4-6) and blink (bit 7). 0xCF gives
// blink, background 4, which maps to 1, and foreground 15.
TEST(TerminalStyle, AttributesToColours) {
    struct Case {
        uint8_t attr;
        ColorDepth depth;
        CellStyle want;
    };
    // Rows with five values leave the underline member at its default. At depth None the colours
    // are 7 on 0 in every row, so only the flags carry meaning: 0x74 has background 7, hence
    // reverse, and foreground 4, hence underline.
    const Case cases[] = {
        // fg, bg, bold, blink, reverse, underline
        {0x07, ColorDepth::Sixteen, {7, 0, false, false, false}},
        {0x1F, ColorDepth::Sixteen, {15, 4, false, false, false}},  // bright white on blue
        {0x1F, ColorDepth::Eight, {7, 4, true, false, false}},      // intensity as bold
        {0x4F, ColorDepth::Sixteen, {15, 1, false, false, false}},  // CGA red is ANSI 1
        {0x30, ColorDepth::Sixteen, {0, 6, false, false, false}},   // black on cyan
        {0x34, ColorDepth::Sixteen, {1, 6, false, false, false}},   // red on cyan
        {0x1C, ColorDepth::Sixteen, {9, 4, false, false, false}},   // light red on blue
        {0x08, ColorDepth::Sixteen, {8, 0, false, false, false}},   // dark grey
        {0xCF, ColorDepth::Sixteen, {15, 1, false, true, false}},   // blinking white on red
        // without colour: areas plain, bars reverse, coloured foregrounds underlined
        {0x70, ColorDepth::None, {7, 0, false, false, true}},          // selection bar
        {0x30, ColorDepth::None, {7, 0, false, false, false}},         // list line
        {0x34, ColorDepth::None, {7, 0, false, false, false, true}},   // highlighted term
        {0x74, ColorDepth::None, {7, 0, false, false, true, true}},    // ... on the bar
        {0x3F, ColorDepth::None, {7, 0, true, false, false}},          // frame
        {0x47, ColorDepth::None, {7, 0, false, false, true}},          // chosen menu option
        {0x1C, ColorDepth::None, {7, 0, true, false, false, true}},    // hot letter
        {0x07, ColorDepth::None, {7, 0, false, false, false}},
        {0x0F, ColorDepth::None, {7, 0, true, false, false}},
        {0x9F, ColorDepth::None, {7, 0, true, true, false}},
        {0xCF, ColorDepth::None, {7, 0, true, true, true}},            // message
        {0x20, ColorDepth::None, {7, 0, false, false, true}},
        {0x50, ColorDepth::None, {7, 0, false, false, true}},
        {0x60, ColorDepth::None, {7, 0, false, false, true}},
    };
    for (const Case& c : cases) {
        const CellStyle got = cell_style(c.attr, c.depth);
        // The cast to int prints the byte as a number, not as a character. std::hex stays set on
        // the stream, so std::dec must come before the colours.
        EXPECT_EQ(got, c.want) << "attr 0x" << std::hex << int(c.attr) << " got fg " << std::dec
                               << got.fg << " bg " << got.bg;
    }
}

TEST(TerminalStyle, WithoutColourTheDefaultSchemeKeepsItsDistinctions) {
    // Pairs of the default colours that appear side by side and must not look the same.
    struct Pair {
        const char* what;
        uint8_t a, b;
    };
    const Pair pairs[] = {
        {"list line / selection bar (Color7 / Color12)", 0x30, 0x70},
        {"selection bar / highlighted text (Color12 / Color8)", 0x70, 0x34},
        {"list line / highlighted text (Color7 / Color8)", 0x30, 0x34},
        {"bar / highlight on the bar (Color12 / Color13)", 0x70, 0x74},
        {"menu label / chosen option (Color6 / Color10)", 0x1F, 0x47},
        {"menu label / hot letter (Color6 / Color5)", 0x1F, 0x1C},
        {"chosen option / its hot letter (Color10 / Color11)", 0x47, 0x4F},
        {"pop-up option / bar (Color1 / Color12)", 0x07, 0x70},
        {"pop-up option / hot letter (Color1 / Color2)", 0x07, 0x0C},
        {"monochrome scheme: normal / bar", 0x07, 0x70},
    };
    // Any differing member is enough: 0x30 and 0x34 differ by underline alone.
    for (const Pair& p : pairs)
        EXPECT_NE(cell_style(p.a, ColorDepth::None), cell_style(p.b, ColorDepth::None)) << p.what;
}

TEST(TerminalStyle, CgaColoursMapToAnsiOrder) {
    // Red and blue trade places, which swaps bits 0 and 2 of the index: 3 (011) becomes 6 (110),
    // while 5 (101) stays 5.
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int cga = 0; cga < 8; ++cga) {
        EXPECT_EQ(cell_style(static_cast<uint8_t>(cga), ColorDepth::Sixteen).fg, ansi[cga]);
        EXPECT_EQ(cell_style(static_cast<uint8_t>(cga | 8), ColorDepth::Sixteen).fg, ansi[cga] + 8);
        // The largest shifted value is 0x70, so the blink bit is not touched.
        EXPECT_EQ(cell_style(static_cast<uint8_t>(cga << 4), ColorDepth::Eight).bg, ansi[cga]);
    }
}

TEST(TerminalStyle, EveryColourCombinationHasItsOwnSlot) {
    std::set<int> slots;
    for (int a = 0; a < 128; ++a) {
        const int slot = plat::term::color_combination(cell_style(static_cast<uint8_t>(a), ColorDepth::Sixteen));
        EXPECT_GE(slot, 0);
        EXPECT_LT(slot, 128);
        slots.insert(slot);
    }
    // With every slot inside 0 to 127, 128 distinct values mean that no slot is shared and none is
    // left over.
    EXPECT_EQ(slots.size(), 128u);
    // Blink does not change the colours.
    EXPECT_EQ(plat::term::color_combination(cell_style(0x9E, ColorDepth::Sixteen)),
              plat::term::color_combination(cell_style(0x1E, ColorDepth::Sixteen)));
}

}  // namespace

#include "platform/terminal_style.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using plat::term::CellStyle;
using plat::term::ColorDepth;
using plat::term::cell_style;

TEST(TerminalStyle, AttributesToColours) {
    struct Case {
        uint8_t attr;
        ColorDepth depth;
        CellStyle want;
    };
    const Case cases[] = {
        // fg, bg, bold, blink, reverse
        {0x07, ColorDepth::Sixteen, {7, 0, false, false, false}},
        {0x1F, ColorDepth::Sixteen, {15, 4, false, false, false}},  // bright white on blue
        {0x1F, ColorDepth::Eight, {7, 4, true, false, false}},      // intensity as bold
        {0x4F, ColorDepth::Sixteen, {15, 1, false, false, false}},  // CGA red is ANSI 1
        {0x30, ColorDepth::Sixteen, {0, 6, false, false, false}},   // black on cyan
        {0x34, ColorDepth::Sixteen, {1, 6, false, false, false}},   // red on cyan
        {0x1C, ColorDepth::Sixteen, {9, 4, false, false, false}},   // light red on blue
        {0x08, ColorDepth::Sixteen, {8, 0, false, false, false}},   // dark grey
        {0xCF, ColorDepth::Sixteen, {15, 1, false, true, false}},   // blinking white on red
        {0x70, ColorDepth::None, {7, 0, false, false, true}},
        {0x07, ColorDepth::None, {7, 0, false, false, false}},
        {0x0F, ColorDepth::None, {7, 0, true, false, false}},
        {0x9F, ColorDepth::None, {7, 0, true, true, true}},
    };
    for (const Case& c : cases) {
        const CellStyle got = cell_style(c.attr, c.depth);
        EXPECT_EQ(got, c.want) << "attr 0x" << std::hex << int(c.attr) << " got fg " << std::dec
                               << got.fg << " bg " << got.bg;
    }
}

TEST(TerminalStyle, CgaColoursMapToAnsiOrder) {
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int cga = 0; cga < 8; ++cga) {
        EXPECT_EQ(cell_style(static_cast<uint8_t>(cga), ColorDepth::Sixteen).fg, ansi[cga]);
        EXPECT_EQ(cell_style(static_cast<uint8_t>(cga | 8), ColorDepth::Sixteen).fg, ansi[cga] + 8);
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
    EXPECT_EQ(slots.size(), 128u);
    // Blink does not change the colours.
    EXPECT_EQ(plat::term::color_combination(cell_style(0x9E, ColorDepth::Sixteen)),
              plat::term::color_combination(cell_style(0x1E, ColorDepth::Sixteen)));
}

}  // namespace

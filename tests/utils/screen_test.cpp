// Screen primitives as a person sees them: characters and attributes on the page.
#include <gtest/gtest.h>

#include "harness.h"
#include "utils/utils.h"

using namespace dk;

namespace {
// Draws into a headless 80-column screen and reads cells back as characters and attributes. SetUp
// installs a backend with an empty input script, then sets mode 3, so a test does not see what an
// earlier one drew. The drawing calls change the shared state behind plat::video(), and dkt::text,
// dkt::attr and dkt::displayed_page look at the result.
class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        dkt::install_headless({});
        SETVMODE(3);
    }
};
}  // namespace

TEST_F(Screen, StringsRunOnIntoTheNextRowAndKeepAttributesOnMinusOne) {
    // Ten of the 15 characters fill columns 70 to 79; KLMNO lands at columns 0 to 4 of row 1.
    SHOWSTR(0, 0, 70, 0x1F, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(dkt::text(0, 0, 70, 10), "ABCDEFGHIJ");
    EXPECT_EQ(dkt::text(0, 1, 0, 5), "KLMNO");
    EXPECT_EQ(dkt::attr(0, 1, 4), 0x1F);
    SHOWSTR(0, 1, 0, -1, "xy");
    EXPECT_EQ(dkt::text(0, 1, 0, 2), "xy");
    EXPECT_EQ(dkt::attr(0, 1, 0), 0x1F);
}

TEST_F(Screen, HighlightPrefixedStrings) {
    // The count byte takes no cell: \007 gives the next seven characters, columns 57 to 63, the
    // second attribute, and the rest falls back to 0x17.
    SHOWSTRH(0, 24, 57, 0x17, 0x1F, "\007<ENTER> Execute Choice");
    EXPECT_EQ(dkt::text(0, 24, 57, 22), "<ENTER> Execute Choice");
    for (int c = 57; c < 64; ++c) EXPECT_EQ(dkt::attr(0, 24, c), 0x1F) << c;
    for (int c = 64; c < 79; ++c) EXPECT_EQ(dkt::attr(0, 24, c), 0x17) << c;

    SHOWSTRH(0, 23, 0, 0x17, 0x1F, "\001\x1B,\001\x1A Select");
    EXPECT_EQ(dkt::text(0, 23, 0, 10), "\x1B,\x1A Select");
    const int expected[] = {0x1F, 0x17, 0x1F, 0x17};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(dkt::attr(0, 23, c), expected[c]) << c;

    // A count byte just before the end draws nothing.
    SHOWSTR(0, 5, 0, 0x07, "....");
    SHOWSTRH(0, 5, 0, 0x17, 0x1F, "ab\003");
    EXPECT_EQ(dkt::text(0, 5, 0, 4), "ab..");
}

TEST_F(Screen, ClearSelectsThePageOnlyWithAnAttribute) {
    W_CLEAR(1, 0, 0, 2, 2, -1);
    EXPECT_EQ(dkt::displayed_page(), 0);
    W_CLEAR(1, 0, 0, 2, 2, 0x17);
    EXPECT_EQ(dkt::displayed_page(), 1);
    EXPECT_EQ(dkt::attr(1, 2, 2), 0x17);
}

TEST_F(Screen, SaveAndRestoreRegions) {
    SHOWSTR(0, 21, 0, 0x1F, "hello");
    ScreenBlock b = W_SAVE(0, 21, 0, 24, 79);
    // Both corners are inclusive: 4 rows of 80 cells at 2 bytes each make 640.
    EXPECT_EQ(b.size(), 640u);
    W_CLEAR(0, 21, 0, 24, 79, 0x70);
    // With 1 as the last argument the restore also empties the block, so b cannot serve a second
    // restore.
    EXPECT_TRUE(W_RESTOR(0, 21, 0, 24, 79, b, 1).empty());
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(dkt::text(0, 21, 0, 5), "hello");
    EXPECT_EQ(dkt::attr(0, 22, 0), 0x07);
}

TEST_F(Screen, ReverseVideoSwapsColoursKeepingIntensityAndBlink) {
    // 0x1F has background 1, foreground 7 and intensity 8; swapping the two colours and leaving
    // the 8 in place gives 0x79. In 0x8F the blink bit 0x80 stays too, hence 0xF8.
    const std::pair<int, int> cases[] = {{0x1F, 0x79}, {0x30, 0x03}, {0x8F, 0xF8}};
    int col = 0;
    for (auto [from, to] : cases) {
        L_ATTRIB(0, 3, col, 1, from);
        L_REVVID(0, 3, col, 1);
        EXPECT_EQ(dkt::attr(0, 3, col), to) << std::hex << from;
        ++col;
    }
}

TEST_F(Screen, BoxCornersAndLineJunctions) {
    // Style 2 is the horizontal edges (double, 0xCD) and 1 the vertical ones (single, 0xB3), so
    // the corners are the mixed forms.
    SHOWBOX(0, 2, 2, 6, 10, 0x3F, 2, 1);
    EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 2, 2, 1)[0]), 0xD5);
    EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 2, 10, 1)[0]), 0xB8);
    EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 6, 2, 1)[0]), 0xD4);
    EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 6, 10, 1)[0]), 0xBE);
    EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 2, 5, 1)[0]), 0xCD);
    EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 4, 2, 1)[0]), 0xB3);

    // The column comes before the two rows here: column 6, rows 4 to 19. The last two arguments
    // choose the end junctions.
    SHOWLINV(0, 6, 4, 19, 0x3F, 2, 2, 2);
    EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 4, 6, 1)[0]), 0xCB);
    for (int r = 5; r <= 18; ++r) EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, r, 6, 1)[0]), 0xBA);
    EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 19, 6, 1)[0]), 0xCA);

    SHOWLINH(0, 20, 0, 9, 0x07, 1, 2, 1);
    EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 20, 0, 1)[0]), 0xC7);
    EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 20, 9, 1)[0]), 0xB4);
}

TEST_F(Screen, InvalidPagesChangeNothing) {
    // This must be a copy; a reference would compare the screen with itself.
    const auto before = plat::video();
    for (int page : {4, -1}) {
        SHOWSTR(page, 0, 0, 0x1F, "x");
        W_CLEAR(page, 0, 0, 24, 79, 0x17);
        SHOWBOX(page, 0, 0, 5, 5, 0x17, 1, 1);
        L_REVVID(page, 0, 0, 10);
        CUR_SET(page, 5, 5);
        EXPECT_TRUE(W_SAVE(page, 0, 0, 1, 1).empty());
    }
    EXPECT_EQ(plat::video().mem, before.mem);
    EXPECT_EQ(plat::video().text, before.text);
    EXPECT_EQ(plat::video().displayed, before.displayed);
}

TEST_F(Screen, ScrollMovesRowsAndBlanksTheFreedOnes) {
    SHOWSTR(0, 7, 36, 0x30, "one");
    SHOWSTR(0, 8, 36, 0x30, "two");
    // A negative count moves rows down and a positive one up. Scrolling up by 2 then brings "two"
    // from row 9 to row 7, while "one" leaves the window.
    W_SCROLL(0, 7, 36, 19, 77, 0x30, -1);
    EXPECT_EQ(dkt::text(0, 8, 36, 3), "one");
    EXPECT_EQ(dkt::text(0, 9, 36, 3), "two");
    EXPECT_EQ(dkt::text(0, 7, 36, 3), "   ");
    W_SCROLL(0, 7, 36, 19, 77, 0x30, 2);
    EXPECT_EQ(dkt::text(0, 7, 36, 3), "two");
}

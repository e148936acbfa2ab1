// UTF-8 text on the screen: characters by cells, double-width characters whole, combining
// marks with their base, bad bytes as U+FFFD; code page 437 text as it always was.
#include <gtest/gtest.h>

#include "harness.h"
#include "utils/utils.h"

using namespace dk;

namespace {

constexpr auto U8 = plat::TextForm::Utf8;
const std::string kZhong = "\xE4\xB8\xAD";  // 中, two cells
const std::string kWen = "\xE6\x96\x87";    // 文, two cells

class UnicodeScreen : public ::testing::Test {
protected:
    void SetUp() override {
        dkt::install_headless({});
        SETVMODE(3);
    }
    static int width_at(int row, int col) { return plat::video().shown(0, row, col).width; }
};

TEST_F(UnicodeScreen, CodePage437TextIsUnchangedAndUtf8WithTheSameCharactersGivesTheSameCells) {
    SHOWSTR(0, 1, 0, 0x1F, "caf\x82 \xC9\xCD\xBB");
    EXPECT_EQ(dkt::text(0, 1, 0, 8), "caf\x82 \xC9\xCD\xBB");
    EXPECT_EQ(dkt::shown(0, 1, 0, 8), "caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");  // café ╔═╗
    SHOWSTR(0, 2, 0, 0x1F, "caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", U8);
    EXPECT_EQ(dkt::text(0, 2, 0, 8), dkt::text(0, 1, 0, 8));
    EXPECT_EQ(plat::video().cell_text(0, 2, 3), plat::CellText{});  // é is the byte 0x82
}

TEST_F(UnicodeScreen, CharactersCodePage437LacksGoToTheUnicodePlane) {
    SHOWSTR(0, 0, 0, 0x07, "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xCE\xB8", U8);  // Москва θ
    EXPECT_EQ(dkt::shown(0, 0, 0, 8), "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xCE\xB8");
    EXPECT_EQ(dkt::text(0, 0, 0, 8), "?????? ?");  // the bytes: nearest code page 437 form
    EXPECT_EQ(dkt::shown(0, 0, 8, 1), " ");
}

TEST_F(UnicodeScreen, WideCharactersTakeTwoCells) {
    SHOWSTR(0, 3, 10, 0x30, "a" + kZhong + kWen + "b", U8);
    EXPECT_EQ(dkt::shown(0, 3, 10, 6), "a" + kZhong + kWen + "b");
    EXPECT_EQ(width_at(3, 11), 2);
    EXPECT_EQ(width_at(3, 12), 0);  // the right half
    EXPECT_EQ(dkt::text(0, 3, 15, 1), "b");
    EXPECT_EQ(dkt::attr(0, 3, 12), 0x30);
}

TEST_F(UnicodeScreen, AWideCharacterAtTheLastColumnGoesOnToTheNextRow) {
    SHOWSTR(0, 4, 78, 0x07, "x" + kZhong + "y", U8);
    EXPECT_EQ(dkt::shown(0, 4, 78, 2), "x ");  // column 79 blank
    EXPECT_EQ(dkt::shown(0, 5, 0, 3), kZhong + "y");
    // At 80 cells the string stops, whatever it holds.
    std::string many;
    for (int i = 0; i < 41; ++i) many += kZhong;
    SHOWSTR(0, 10, 0, 0x07, many, U8);
    EXPECT_EQ(dkt::shown(0, 10, 0, 80), many.substr(0, 40 * 3));
    EXPECT_EQ(dkt::shown(0, 11, 0, 1), " ");
}

TEST_F(UnicodeScreen, ALimitThatWouldCutAWideCharacterLeavesABlank) {
    SHOWSTR(0, 6, 0, 0x07, "..........");
    SHOWSTRI(0, 6, 0, 0x1F, "ab" + kZhong + "cd", 3, U8);
    EXPECT_EQ(dkt::shown(0, 6, 0, 5), "ab ..");
    EXPECT_EQ(dkt::attr(0, 6, 2), 0x1F);
    EXPECT_EQ(dkt::attr(0, 6, 3), 0x07);
    // The 78-column cut of a list line: 77 cells of text, then a wide character.
    SHOWSTRI(0, 7, 0, 0x07, std::string(77, 'x') + kZhong, 78, U8);
    EXPECT_EQ(dkt::shown(0, 7, 76, 3), "x  ");
    EXPECT_EQ(width_at(7, 77), 1);
}

TEST_F(UnicodeScreen, CombiningMarksStayWithTheirBase) {
    SHOWSTR(0, 8, 0, 0x07, "e\xCC\x81x\xCC\x88\xCC\xA3!", U8);  // é ẍ̣ as base + marks
    EXPECT_EQ(dkt::shown(0, 8, 0, 3), "e\xCC\x81x\xCC\x88\xCC\xA3!");
    EXPECT_EQ(dkt::text(0, 8, 0, 3), "ex!");
    SHOWSTRI(0, 9, 0, 0x07, "e\xCC\x81x\xCC\x88", 1, U8);  // a limit keeps the mark
    EXPECT_EQ(dkt::shown(0, 9, 0, 2), "e\xCC\x81 ");
}

TEST_F(UnicodeScreen, BadUtf8ShowsReplacementCharacters) {
    SHOWSTR(0, 12, 0, 0x07, "a\xFF\xE4\xB8" "b\x1B[2J", U8);
    EXPECT_EQ(dkt::shown(0, 12, 0, 7), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xE2\x86\x90[2");
}

TEST_F(UnicodeScreen, HighlightCountsCountCharacters) {
    SHOWSTRH(0, 24, 0, 0x17, 0x1F, "\002\xCE\xB8" + kZhong + "x\001\xD0\x96y", U8);  // θ中x Жy
    EXPECT_EQ(dkt::shown(0, 24, 0, 6), "\xCE\xB8" + kZhong + "x\xD0\x96y");
    const int want[] = {0x1F, 0x1F, 0x1F, 0x17, 0x1F, 0x17};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(dkt::attr(0, 24, c), want[c]) << c;
}

TEST_F(UnicodeScreen, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
    // A box edge on the right half, and a letter on the left half of another.
    SHOWSTR(0, 13, 0, 0x07, kZhong + kWen + kZhong, U8);
    SHOWBOX(0, 13, 1, 15, 20, 0x3F, 1, 1);
    EXPECT_EQ(dkt::shown(0, 13, 0, 2), " \xE2\x94\x8C");  // blank, ┌
    SHOWSTR(0, 14, 0, 0x07, kZhong + kWen, U8);
    SHOWSTR(0, 14, 2, 0x07, "q");
    EXPECT_EQ(dkt::shown(0, 14, 0, 4), kZhong + "q ");
    EXPECT_EQ(width_at(14, 3), 1);
}

TEST_F(UnicodeScreen, SavedRegionsKeepTheUnicodePlane) {
    SHOWSTR(0, 21, 0, 0x1F, "\xCE\xB8" + kZhong + "e\xCC\x81", U8);
    ScreenBlock b = W_SAVE(0, 21, 0, 24, 79);
    EXPECT_EQ(b.size(), 640u);
    ScreenBlock line = L_SAVE(0, 21, 0, 5);
    W_CLEAR(0, 21, 0, 24, 79, 0x70);
    EXPECT_EQ(dkt::shown(0, 21, 0, 4), "    ");
    EXPECT_TRUE(W_RESTOR(0, 21, 0, 24, 79, b, 1).empty());
    EXPECT_EQ(dkt::shown(0, 21, 0, 4), "\xCE\xB8" + kZhong + "e\xCC\x81");
    EXPECT_EQ(dkt::attr(0, 21, 2), 0x1F);

    SHOWSTR(0, 21, 0, 0x07, "plain");
    EXPECT_TRUE(L_RESTOR(0, 21, 0, 5, line, 1).empty());
    EXPECT_EQ(dkt::shown(0, 21, 0, 5), "\xCE\xB8" + kZhong + "e\xCC\x81 ");
}

TEST_F(UnicodeScreen, ScrollingMovesTheUnicodePlaneWithTheBytes) {
    SHOWSTR(0, 7, 30, 0x30, kZhong + "\xCE\xB8", U8);
    W_SCROLL(0, 7, 30, 19, 60, 0x30, -2);
    EXPECT_EQ(dkt::shown(0, 9, 30, 3), kZhong + "\xCE\xB8");
    EXPECT_EQ(dkt::shown(0, 7, 30, 3), "   ");
    W_CLEAR(0, 9, 30, 9, 60, -1);
    EXPECT_EQ(dkt::shown(0, 9, 30, 3), "   ");
    SHOWSTR(0, 3, 0, 0x07, kZhong, U8);
    SETVMODE(3);
    EXPECT_EQ(dkt::shown(0, 3, 0, 2), "  ");
}

}  // namespace

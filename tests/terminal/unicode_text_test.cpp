// Display widths and clusters of text in either form.
#include "platform/unicode_text.h"

#include <gtest/gtest.h>

namespace {

using plat::Cluster;
using plat::ClusterReader;
using plat::TextForm;

constexpr auto U8 = TextForm::Utf8;
constexpr auto CP = TextForm::Cp437;

TEST(UnicodeText, CharacterWidths) {
    const std::pair<char32_t, int> cases[] = {
        {U'A', 1},     {U'\u00E9', 1}, {U'\u03A9', 1}, {U'\u0416', 1},  // é Ω Ж
        {U'\u4E2D', 2}, {U'\u3042', 2}, {U'\uFF21', 2}, {U'\uAC00', 2},  // 中 あ Ａ 가
        {U'\U0001F600', 2},                                             // an emoji
        {U'\u0301', 0}, {U'\u20DD', 0},                                 // combining acute, circle
    };
    for (auto [ch, width] : cases) EXPECT_EQ(plat::char_width(ch), width) << std::hex << static_cast<uint32_t>(ch);
}

std::vector<std::u32string> clusters(std::string_view text, TextForm form) {
    std::vector<std::u32string> out;
    ClusterReader reader(text, form);
    Cluster c;
    while (reader.next(c)) {
        std::u32string s(1, c.base);
        for (int i = 0; i < c.mark_count; ++i) s += c.marks[static_cast<size_t>(i)];
        out.push_back(s);
    }
    return out;
}

TEST(UnicodeText, ClustersKeepMarksWithTheirBase) {
    // e + acute, a lone acute (on a blank), and more marks than a cell keeps.
    EXPECT_EQ(clusters("e\xCC\x81x", U8), (std::vector<std::u32string>{U"e\u0301", U"x"}));
    EXPECT_EQ(clusters("\xCC\x81", U8), (std::vector<std::u32string>{U" \u0301"}));
    EXPECT_EQ(clusters("a\xCC\x81\xCC\x82\xCC\x83\xCC\x84", U8),
              (std::vector<std::u32string>{U"a\u0301\u0302\u0303"}));
    // A joiner or a direction mark is not drawn; a mark after it still joins.
    EXPECT_EQ(clusters("a\xE2\x80\x8D\xCC\x81" "b\xE2\x80\x8F", U8),
              (std::vector<std::u32string>{U"a\u0301", U"b"}));
}

TEST(UnicodeText, BadBytesAndControlsNeverReachTheTerminal) {
    // Invalid sequences: a lone continuation, a truncated sequence, an overlong form, a
    // surrogate, 0xFF.
    EXPECT_EQ(clusters("a\x80" "b", U8), (std::vector<std::u32string>{U"a", U"\uFFFD", U"b"}));
    EXPECT_EQ(clusters("\xE4\xB8", U8), (std::vector<std::u32string>{U"\uFFFD"}));
    EXPECT_EQ(clusters("\xC0\xAF", U8), (std::vector<std::u32string>{U"\uFFFD", U"\uFFFD"}));
    EXPECT_EQ(clusters("\xED\xA0\x80", U8).front(), U"\uFFFD");
    EXPECT_EQ(clusters("\xFF", U8), (std::vector<std::u32string>{U"\uFFFD"}));
    // ESC and BEL show their code page 437 glyphs, a C1 control U+FFFD; a zero byte ends.
    EXPECT_EQ(clusters("\x1B\x07\xC2\x9B", U8),
              (std::vector<std::u32string>{U"\u2190", U"\u2022", U"\uFFFD"}));
    EXPECT_EQ(clusters(std::string_view("ab\0cd", 5), U8), (std::vector<std::u32string>{U"a", U"b"}));
}

TEST(UnicodeText, CodePage437BytesAreTheirGlyphs) {
    ClusterReader reader("\x82\xC9", CP);
    Cluster c;
    ASSERT_TRUE(reader.next(c));
    EXPECT_EQ(c.base, U'\u00E9');
    EXPECT_EQ(c.byte, 0x82);
    ASSERT_TRUE(reader.next(c));
    EXPECT_EQ(c.base, U'\u2554');
    EXPECT_FALSE(reader.next(c));
    EXPECT_EQ(plat::display_width("\x82\xC9", CP), 2);
}

TEST(UnicodeText, WidthsPrefixesAndOffsets) {
    const std::string text = "a\xE4\xB8\xAD" "e\xCC\x81" "b";  // a 中 é(decomposed) b
    EXPECT_EQ(plat::display_width(text, U8), 5);
    EXPECT_EQ(plat::cluster_count(text, U8), 4);
    EXPECT_EQ(plat::prefix_fitting(text, U8, 1), 1u);  // 中 does not fit in one more cell
    EXPECT_EQ(plat::prefix_fitting(text, U8, 2), 1u);
    EXPECT_EQ(plat::prefix_fitting(text, U8, 3), 4u);
    EXPECT_EQ(plat::prefix_fitting(text, U8, 4), 7u);  // é with its mark
    EXPECT_EQ(plat::prefix_fitting(text, U8, 99), text.size());
    EXPECT_EQ(plat::cluster_offset(text, U8, 2), 4u);
    EXPECT_EQ(plat::cluster_offset(text, U8, 3), 7u);
    EXPECT_EQ(plat::cluster_offset(text, U8, 9), text.size());
}

TEST(UnicodeText, ColumnSlicesBlankAWideCharacterCutByAnEdge) {
    const std::string text = "ab\xE4\xB8\xAD" "cd";  // ab中cd: 中 in columns 2-3
    struct Case {
        int first, cells;
        std::string want;
    };
    const Case cases[] = {
        {0, 7, text},
        {0, 3, "ab "},                 // cut on the right
        {3, 3, " cd"},                 // cut on the left
        {2, 2, "\xE4\xB8\xAD"},
        {3, 1, " "},
        {1, 0, ""},
        {10, 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::column_slice(text, U8, c.first, c.cells), c.want) << c.first << "," << c.cells;
    EXPECT_EQ(plat::column_slice("abc\x82", CP, 2, 5), "c\x82");
}

}  // namespace

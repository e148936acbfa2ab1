// The screens on a UTF-8 database made by the builder: terms typed in any script position
// the term browser on their folded form, terms and browse lines are laid out by the cells
// their characters take, the record display wraps by cells and marks folded matches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "colours.h"
#include "dkbuild.h"
#include "harness.h"
#include "messages.h"
#include "platform/pckeys.h"
#include "show/show.h"
#include "utils/utils.h"
#include "words/words.h"

using namespace dk;

namespace {

const char* const kSpiti = "\xCF\x83\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9";       // σπίτι
const char* const kSpitiBare = "\xCF\x83\xCF\x80\xCE\xB9\xCF\x84\xCE\xB9";   // σπιτι
const char* const kSpitiTerm = "\xCE\xA3\xCE\xA0\xCE\x99\xCE\xA4\xCE\x99";   // ΣΠΙΤΙ
const char* const kMoskva = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";  // Москва
const char* const kMoskvaLower = "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";  // москва
const char* const kTokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";                          // 東京

// достопримечательность: 21 letters, 42 bytes; its term is cut to 11 letters (22 bytes).
const char* const kSight = "\xD0\xB4\xD0\xBE\xD1\x81\xD1\x82\xD0\xBE\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C\xD0\xBD\xD0\xBE\xD1\x81\xD1\x82\xD1\x8C";
const char* const kTalk = "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE8\xA9\xB1";  // 東京の話
const char* const kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語

// n words 日本語, each with a blank after it (seven cells a word).
std::string WideWords(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(kNihongo) + " ";
    return s;
}

class Utf8ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        dkbuild::DbDefinition d;
        d.title = "Scripts";
        d.base = "SCR";
        d.encoding = dkbuild::Encoding::Utf8;
        d.word_rule.form = words::TextForm::Utf8;
        d.fields = {{"Title", 60, 'A', ""}, {"Text", 400, 'A', ""}};
        dkbuild::IndexDef words;
        words.name = "WORDS";
        words.fields = {0, 1};
        d.indexes = {words};
        d.formats = {{"  TITLE         TEXT", {{{1, 0, 13}, {2, 14, 40}}}}};
        const std::vector<dkbuild::Record> records = {
            {{{0, std::string(kSpiti)}, {1, std::string("\xCF\x84\xCE\xBF ") + kSpiti + " \xCE\xBC\xCE\xB1\xCF\x82 note"}}, ""},  // το σπίτι μας
            {{{0, std::string(kTalk) + kTalk}, {1, std::string(kTokyo) + " is far, note"}}, ""},
            {{{0, std::string(kMoskva)}, {1, std::string(kMoskva) + " \xD1\x81\xD1\x82\xD0\xBE\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 note " + std::string(kSight)}}, ""},  // Москва столица
            {{{0, "Wrap"}, {1, WideWords(20)}}, ""},
        };
        const auto result = dkt::build_checked(d, records, dir.path().string());
        ASSERT_TRUE(result.ok) << result.error;
    }
    dkt::RunResult Run(dkt::Script s) { return dkt::run_program({"SCR", dkt::drive_arg(dir)}, std::move(s)); }
    dkt::TempDir dir;
};

// The row of the term browser's list that holds the current term (its bar).
int CurrentTermRow() {
    for (int row = 7; row <= 19; ++row)
        if (dkt::attr(0, row, 40) == Attr(Role::ListBar)) return row;
    return -1;
}

}  // namespace

TEST_F(Utf8ScreensTest, TypedGreekWithoutAccentsPositionsOnTheFoldedTerm) {
    dkt::Script s;
    s.key('a').enter().typed(kSpitiBare).check([] {
        EXPECT_EQ(dkt::shown(0, 5, 36, 6), std::string(kSpitiBare) + " ");  // as typed
        EXPECT_EQ(dkt::cursor(0).col, 41);  // after five characters
        const int row = CurrentTermRow();
        ASSERT_GE(row, 7);
        // Right-aligned in 23 cells: five characters end at column 58.
        EXPECT_EQ(dkt::shown(0, row, 36, 23), std::string(18, ' ') + kSpitiTerm);
    });
    // Backspace takes one character (two bytes), and the term is found again by the rest.
    s.key(key::Backspace).check([] {
        EXPECT_EQ(dkt::shown(0, 5, 36, 5), "\xCF\x83\xCF\x80\xCE\xB9\xCF\x84 ");
        EXPECT_EQ(dkt::cursor(0).col, 40);
    });
    s.typed("\xCE\xAF").enter().check([] {  // ί: the accented form finds the same term
        EXPECT_EQ(SearchSet[0].Term1.substr(0, 10), kSpitiTerm);
        EXPECT_EQ(SearchSet[0].Count, 2);  // in the title and the text
        EXPECT_EQ(dkt::shown(0, 5, 23, 6), std::string(kSpitiTerm) + " ");  // the query panel
    });
    s.esc().key('q');
    EXPECT_EQ(Run(std::move(s)).status, 0);
}

// Twelve letters typed (24 bytes folded) still find the term the index cut to eleven.
TEST_F(Utf8ScreensTest, TypedTextLongerThanATermFindsItsCutTerm) {
    dkt::Script s;
    s.key('a').enter().typed(std::string(kSight).substr(0, 24)).check([] {
        const int row = CurrentTermRow();
        ASSERT_GE(row, 7);
        EXPECT_EQ(dkt::shown(0, row, 36, 23),
                  std::string(12, ' ') + "\xD0\x94\xD0\x9E\xD0\xA1\xD0\xA2\xD0\x9E\xD0\x9F\xD0\xA0\xD0\x98\xD0\x9C\xD0\x95\xD0\xA7");
    });
    s.esc().esc().key('q');
    EXPECT_EQ(Run(std::move(s)).status, 0);
}

TEST_F(Utf8ScreensTest, WideTermsAreRightAlignedByCells) {
    dkt::Script s;
    s.key('a').enter().typed(kTokyo).check([] {
        const int row = CurrentTermRow();
        ASSERT_GE(row, 7);
        // 東京 takes four cells: it starts at column 36 + 23 - 4.
        EXPECT_EQ(dkt::shown(0, row, 36, 23), std::string(19, ' ') + kTokyo);
        EXPECT_EQ(dkt::shown(0, row, 55, 4), kTokyo);
        EXPECT_EQ(dkt::shown(0, row, 59, 19), "                  3");  // its occurrences
        EXPECT_EQ(dkt::cursor(0).col, 40);  // typed field counted in cells
    });
    s.esc().esc().key('q');
    EXPECT_EQ(Run(std::move(s)).status, 0);
}

TEST_F(Utf8ScreensTest, BrowseColumnsAreCountedInCells) {
    // A byte that is not UTF-8 in the record file: the line shows U+FFFD in its place.
    {
        const auto path = dir.path() / "SCR.REC";
        std::fstream rec(path, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(rec)), std::istreambuf_iterator<char>());
        const size_t at = bytes.find("is far");
        ASSERT_NE(at, std::string::npos);
        rec.seekp(static_cast<std::streamoff>(at));
        rec.put('\xC3');
    }
    dkt::Script s;
    s.key('a').enter().keys("note").enter().key('s').check([] { EXPECT_EQ(Hits, 3); });
    s.key('d').check([] {
        EXPECT_EQ(dkt::shown(0, 5, 1, 14), std::string(kSpiti) + "         ");
        EXPECT_EQ(dkt::shown(0, 5, 15, 17), "\xCF\x84\xCE\xBF " + std::string(kSpiti) + " \xCE\xBC\xCE\xB1\xCF\x82 note");
        // 東京の話東京の話 takes 16 cells in a column of 13: six characters and a blank,
        // never half a character; the next column starts at its own place.
        EXPECT_EQ(dkt::shown(0, 6, 1, 14), std::string(kTalk) + "\xE6\x9D\xB1\xE4\xBA\xAC  ");
        EXPECT_EQ(dkt::shown(0, 6, 15, 17), std::string(kTokyo) + " \xEF\xBF\xBDs far, note");
        EXPECT_EQ(dkt::shown(0, 7, 15, 19), std::string(kMoskva) + " \xD1\x81\xD1\x82\xD0\xBE\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 note");
    });
    s.esc().esc().key('q');
    EXPECT_EQ(Run(std::move(s)).status, 0);
}

TEST_F(Utf8ScreensTest, FullDisplayWrapsByCellsAtABlank) {
    dkt::Script s;
    s.key('a').enter().keys("wrap").enter().key('s').key('d').enter().check([] {
        ASSERT_EQ(ChPerPnl, 63);
        // Nine words take 63 cells; the tenth starts the next line (a wrap by bytes
        // would have cut after 21 characters).
        EXPECT_EQ(dkt::shown(0, 5, 15, 63), WideWords(9));
        EXPECT_EQ(dkt::shown(0, 6, 15, 63), WideWords(9));
        EXPECT_EQ(dkt::shown(0, 7, 15, 14), WideWords(2));
        EXPECT_EQ(dkt::shown(0, 8, 15, 14), std::string(14, ' '));
    });
    s.esc().esc().esc().key('q');
    EXPECT_EQ(Run(std::move(s)).status, 0);
}

TEST_F(Utf8ScreensTest, FoldedMatchesAreHighlighted) {
    dkt::Script s;
    s.key('a').enter().typed(kMoskvaLower).enter().key('s').check([] { EXPECT_EQ(Hits, 1); });
    s.key('d').enter().check([] {
        EXPECT_EQ(dkt::shown(0, 4, 15, 6), kMoskva);
        EXPECT_EQ(dkt::shown(0, 5, 15, 6), kMoskva);
        EXPECT_EQ(dkt::shown(0, 5, 2, 12), "Text        ");
        for (int col = 15; col < 21; ++col) {
            EXPECT_EQ(dkt::attr(0, 4, col), 0x4F) << col;
            EXPECT_EQ(dkt::attr(0, 5, col), 0x4F) << col;
        }
        EXPECT_EQ(dkt::attr(0, 5, 21), 0x30);
        EXPECT_EQ(dkt::attr(0, 5, 22), 0x30);  // столица
    });
    s.esc().esc().esc().key('q');
    EXPECT_EQ(Run(std::move(s)).status, 0);
}

// Record text drawn straight: bytes that are not UTF-8 show as U+FFFD, a double-width
// character cut by the left edge of a scrolled line leaves a blank, highlighted spans
// by their bytes.
TEST(Utf8RecordText, ScrolledInvalidAndHighlighted) {
    dkt::install_headless({});
    SETVMODE(3);
    const std::string text = std::string("a\xFE") + kNihongo + " x";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Utf8Hilites = {bytes.data(), bytes.size(), {{2, 6}}};  // 日本
    WriteTextHilite(3, 10, 0, 20, 0x07, 0x4F, bytes);
    EXPECT_EQ(dkt::shown(0, 3, 10, 10), "a\xEF\xBF\xBD" + std::string(kNihongo) + " x");
    EXPECT_EQ(dkt::attr(0, 3, 11), 0x07);
    EXPECT_EQ(dkt::attr(0, 3, 12), 0x4F);
    EXPECT_EQ(dkt::attr(0, 3, 15), 0x4F);
    EXPECT_EQ(dkt::attr(0, 3, 16), 0x07);
    WriteTextHilite(4, 10, 3, 5, 0x07, 0x4F, bytes);  // from the right half of 日
    EXPECT_EQ(dkt::shown(0, 4, 10, 6), " \xE6\x9C\xAC\xE8\xAA\x9E ");
    EXPECT_EQ(dkt::shown(0, 4, 15, 1), " ");  // five cells only
    WriteTextHilite(5, 10, 1, 4, 0x07, 0x4F, bytes);  // 日本 in four cells from U+FFFD: 本 is cut
    EXPECT_EQ(dkt::shown(0, 5, 10, 5), "\xEF\xBF\xBD\xE6\x97\xA5  ");
    Utf8Hilites = {};
    // A paragraph mark where the line does not break there is a blank.
    const std::string marked = "a\xFF" "b";
    WriteTextHilite(6, 10, 0, 5, 0x07, 0x4F, {reinterpret_cast<const uint8_t*>(marked.data()), marked.size()});
    EXPECT_EQ(dkt::shown(0, 6, 10, 4), "a b ");
}

namespace {

// A UTF-8 database with a title, field and index names in Greek and Japanese.
class Utf8ConfigTexts : public ::testing::Test {
protected:
    void SetUp() override {
        dkbuild::DbDefinition d;
        d.title = title;
        d.base = "GR";
        d.encoding = dkbuild::Encoding::Utf8;
        d.word_rule.form = words::TextForm::Utf8;
        d.fields = {{lemma, 30, 'A', ""}, {wide, 60, 'A', ""}};
        dkbuild::IndexDef words;
        words.name = index;
        words.fields = {0, 1};
        dkbuild::IndexDef heads;
        heads.name = omega;
        heads.fields = {0};
        d.indexes = {words, heads};
        d.formats = {{lemma + "         " + wide, {{{1, 0, 13}, {2, 14, 40}}}}};
        const auto result = dkt::build_checked(d, {{{{0, std::string(kSpiti)}, {1, "note"}}, ""}}, dir.path().string());
        ASSERT_TRUE(result.ok) << result.error;
    }
    dkt::RunResult Run(dkt::Script s) { return dkt::run_program({"GR", dkt::drive_arg(dir)}, std::move(s)); }

    const std::string title = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC \xE8\xBE\x9E\xE6\x9B\xB8";  // Ελληνικά 辞書
    const std::string index = "\xCE\x9B\xCE\xAD\xCE\xBE\xCE\xB5\xCE\xB9\xCF\x82";  // Λέξεις
    const std::string lemma = "\xCE\x9B\xCE\xAE\xCE\xBC\xCE\xBC\xCE\xB1";             // Λήμμα
    const std::string omega = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";             // Ωμέγα
    const std::string wide = "\xE8\xA6\x8B\xE5\x87\xBA\xE3\x81\x97\xE8\xAA\x9E\xE5\x8F\xA5\xE9\x9B\x86\xE5\x90\x88";  // 見出し語句集合: 14 cells
    dkt::TempDir dir;
};

}  // namespace

// A UTF-8 database's title and names are UTF-8 too: drawn by cells wherever they show.
TEST_F(Utf8ConfigTexts, TitleIndexAndFieldNamesShowAsWritten) {
    dkt::Script s;
    s.check([&] {
        // 13 cells: from column (80 - 13) / 2.
        EXPECT_EQ(dkt::shown(0, 1, 33, 14), title + " ");
        EXPECT_EQ(dkt::shown(0, 1, 32, 1), " ");
    });
    s.key('a').check([&] {
        EXPECT_EQ(dkt::shown(0, 7, 19, 12), index + "      ");
        EXPECT_EQ(dkt::attr(0, 7, 30), dkt::attr(0, 7, 19));  // the bar covers the padded name
    });
    s.enter().keys("note").enter().check([&] { EXPECT_EQ(dkt::shown(0, 5, 8, 7), index + " "); });
    s.key('s').key('d').check([&] {
        EXPECT_EQ(dkt::shown(0, 4, 1, 40), lemma + "         " + wide + std::string(12, ' '));
    });
    s.enter().check([&] {
        EXPECT_EQ(dkt::shown(0, 4, 2, 12), lemma + "       ");
        // 14 cells of name in 12: six characters, never half of one.
        EXPECT_EQ(dkt::shown(0, 5, 2, 12), "\xE8\xA6\x8B\xE5\x87\xBA\xE3\x81\x97\xE8\xAA\x9E\xE5\x8F\xA5\xE9\x9B\x86");
    });
    s.esc().esc().esc().key('q');
    EXPECT_EQ(Run(std::move(s)).status, 0);
}

// The index list finds a name from what is typed, in any script, folded as terms are.
TEST_F(Utf8ConfigTexts, TypedTextFindsAnIndexName) {
    dkt::Script s;
    s.key('a').typed("\xCF\x89\xCE\xBC").check([&] {  // ωμ: small letters, no accent
        EXPECT_EQ(dkt::shown(0, 5, 19, 3), "\xCF\x89\xCE\xBC ");
        EXPECT_EQ(dkt::cursor(0).col, 21);
        EXPECT_EQ(dkt::attr(0, 8, 19), Attr(Role::ListBar));  // Ωμέγα current
        EXPECT_EQ(dkt::attr(0, 7, 19), Attr(Role::ListText));
    });
    s.key(key::Backspace).check([] {
        EXPECT_EQ(dkt::shown(0, 5, 19, 2), "\xCF\x89 ");
        EXPECT_EQ(dkt::cursor(0).col, 20);
    });
    s.esc().key('q');
    EXPECT_EQ(Run(std::move(s)).status, 0);
}

// A message that repeats a name: the index's, in UTF-8, centred by its cells.
TEST_F(Utf8ConfigTexts, MessagesShowTheNamesAsWritten) {
    std::filesystem::resize_file(dir.path() / "GR.LV2", 10);
    dkt::Script s;
    s.key('a').enter().check([&] {
        const std::string row = dkt::shown(0, 0, 0, 80);
        const size_t at = row.find(" INDEX " + index + ": ");
        ASSERT_NE(at, std::string::npos) << row;
        EXPECT_EQ(dkt::attr(0, 0, static_cast<int>(at)), 0xCF);
    });
    s.key(' ').esc().key('q');
    EXPECT_EQ(Run(std::move(s)).status, 0);
}

// A typed Han word of three characters is not a term (the index holds characters and
// pairs): the browser goes to its first pair, and Enter takes the word as a typed query
// does, its two pairs one word apart; a word whose later pair is no term selects nothing.
TEST(Utf8TermBrowser, TypedHanWordLongerThanAPairIsFoundByItsPairs) {
    const std::string tokyoto = "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD";  // 東京都
    const std::string kyoto = "\xE4\xBA\xAC\xE9\x83\xBD";                    // 京都
    const std::string eki = "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\xA7\x85";       // 東京駅
    dkt::TempDir dir;
    dkbuild::DbDefinition d;
    d.title = "Han";
    d.base = "HAN";
    d.encoding = dkbuild::Encoding::Utf8;
    d.word_rule.form = words::TextForm::Utf8;
    d.fields = {{"Text", 60, 'A', ""}};
    dkbuild::IndexDef words;
    words.name = "WORDS";
    words.fields = {0};
    d.indexes = {words};
    d.formats = {{"TEXT", {{{1, 0, 40}}}}};
    const std::vector<dkbuild::Record> records = {
        {{{0, tokyoto + "\xE3\x81\xAB\xE4\xBD\x8F\xE3\x82\x80"}}, ""},  // 東京都に住む
        {{{0, std::string(kTokyo) + "\xE3\x81\xAB\xE8\xA1\x8C\xE3\x81\x8F"}}, ""},  // 東京に行く
        {{{0, kyoto}}, ""},
    };
    const auto result = dkt::build_checked(d, records, dir.path().string());
    ASSERT_TRUE(result.ok) << result.error;
    dkt::Script s;
    s.key('a').enter().typed(tokyoto).check([&] {
        EXPECT_EQ(dkt::shown(0, 5, 36, 7), tokyoto + " ");  // as typed
        const int row = CurrentTermRow();
        ASSERT_GE(row, 7);
        EXPECT_EQ(dkt::shown(0, row, 55, 4), kTokyo);  // the first pair is current
    });
    s.enter().check([&] {
        const SearchSetData& set = SearchSet[0];
        EXPECT_EQ(words::TermCore(set.Term1), kTokyo);
        EXPECT_EQ(words::TermCore(set.Term2), kyoto);
        EXPECT_EQ(set.AdjDist, 1);
        EXPECT_EQ(dkt::shown(0, 5, 23, 4), kTokyo);  // the query panel: the pair and its partner
        EXPECT_EQ(dkt::shown(0, 5, 47, 4), kyoto);
    });
    s.key('s').check([] { EXPECT_EQ(Hits, 1); });
    s.key('c').key('y').key('a').enter().typed(eki).enter().check([] {
        EXPECT_EQ(SearchSet[0].Count, 0);
        EXPECT_TRUE(SearchSet[0].Term2.empty());
    });
    s.key('q');
    EXPECT_EQ(dkt::run_program({"HAN", dkt::drive_arg(dir)}, std::move(s)).status, 0);
}

// A file name in a UTF-8 database's message is UTF-8, cut by cells.
TEST(Utf8Messages, FileNamesShowAsWritten) {
    DbWords = {words::TextForm::Utf8, false};
    struct Restore {
        ~Restore() { DbWords = {}; }
    } restore;
    dkt::install_headless({});
    SETVMODE(3);
    ShowCouldNotOpen(0, 21, 0x07, std::string("C:\\") + kSpiti + ".SET");
    EXPECT_EQ(dkt::shown(0, 21, 0, 30), std::string("  COULD NOT OPEN C:\\") + kSpiti + ".SET ");
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += kTokyo;  // 80 characters, 160 cells
    ShowCouldNotOpen(0, 22, 0x07, wide);
    EXPECT_EQ(dkt::shown(0, 22, 17, 63), wide.substr(0, 31 * 3) + " ");  // to column 78: 31 characters
}

// Laying a record out into display lines, and marking the query's terms in it.
#include "show_fixture.h"

using namespace dk;
using namespace showtest;

namespace {

// Text and Name read the shared RecLine table, where column 0 holds a line's field name and column
// 1 its text, so both report on the latest LayoutRecord call, whether it came through Lay or
// directly.
class LayoutTest : public ShowTest {
protected:
    // Lays out a record with these fields; the lines' text parts.
    std::vector<std::string> Lay(const std::vector<std::pair<uint16_t, std::string>>& fields) {
        copy.bytes.clear();
        const std::string enc = fmt::EncodeRecord(fields);
        copy.bytes.assign(enc.begin(), enc.end());
        copy.loaded = true;
        // LayoutRecord returns the index of the last line, not a count, hence the inclusive loop
        // below.
        const int last = LayoutRecord(copy);
        std::vector<std::string> lines;
        for (int i = 0; i <= last; ++i) lines.push_back(Text(i));
        return lines;
    }
    static std::string Text(int i) {
        const LineFormat& t = RecLine[static_cast<size_t>(i)][1];
        // Built from pointer and length because a line may hold zero bytes: "AB\0" has to come
        // back as three bytes, not two.
        return {reinterpret_cast<const char*>(t.Txt), t.Len};
    }
    static std::string Name(int i) {
        const LineFormat& n = RecLine[static_cast<size_t>(i)][0];
        return {reinterpret_cast<const char*>(n.Txt), n.Len};
    }
    RecordCopy copy;
};

using Lines = std::vector<std::string>;

}  // namespace

// The text column is the name width plus 3 (12 gives 15, 4 gives 7), but a width of 0 drops the
// gap and gives 2. The text width is 78 less that column: 78 - 15 = 63 and 78 - 2 = 76. Names are
// padded or cut to the width, so "Title" at 4 becomes "Titl".
TEST_F(LayoutTest, NameWidthDecidesTheTextColumnAndWidth) {
    FD_NameLen = 12;
    Lay({{0, "X"}});
    EXPECT_EQ(FD_LineCol, 15);
    EXPECT_EQ(ChPerPnl, 63);
    EXPECT_EQ(Name(0), "Number      ");
    FD_NameLen = 0;
    Lay({{0, "X"}});
    EXPECT_EQ(FD_LineCol, 2);
    EXPECT_EQ(ChPerPnl, 76);
    EXPECT_EQ(Name(0), "");
    FD_NameLen = 4;
    Lay({{1, "X"}});
    EXPECT_EQ(FD_LineCol, 7);
    EXPECT_EQ(Name(0), "Titl");
}

TEST_F(LayoutTest, WrappingLongText) {
    // At the name width of 12 a line takes 63 bytes, so a63 just fits, and one more byte forces a
    // break.
    const std::string a63(63, 'a'), b(40, 'b');
    struct Case {
        const char* what;
        std::string text;
        Lines lines;
    };
    // A break is sought from index 63 back to index 33, which is 31 bytes. A blank found there
    // stays at the end of its line, so a blank at index 63 makes a line of 64 bytes. With no blank
    // in that range the line is cut at 63 - 29 = 34 bytes: "aaaa " plus 100 y is 105 bytes, its
    // blank at index 4 is too far back, and the lines come out as 34, 34 and 37. A zero byte
    // before the end of the field switches to pre-formatted lines, which keep their zero and may
    // exceed the width.
    const Case cases[] = {
        {"exactly the width", a63, {a63}},
        {"one more wraps", a63 + "c", {std::string(34, 'a'), std::string(29, 'a') + "c"}},
        {"a blank exactly at the width ends the line after it", a63 + " " + b, {a63 + " ", b}},
        {"a blank 30 back is still found", std::string(33, 'a') + " " + std::string(60, 'x'),
         {std::string(33, 'a') + " ", std::string(60, 'x')}},
        {"no blank in 31 bytes: a line of width - 29", "aaaa " + std::string(100, 'y'),
         {"aaaa " + std::string(29, 'y'), std::string(34, 'y'), std::string(37, 'y')}},
        {"0xFF ends the line and leaves one empty line", "abc\xFF" + std::string(70, 'z'),
         {"abc", "", std::string(34, 'z'), std::string(36, 'z')}},
        {"0xFF in a short field is kept", "ab\xFF" "cd", {"ab\xFF" "cd"}},
        {"pre-formatted lines count their zero byte", std::string("AB\0CD", 5),
         {std::string("AB\0", 3), "CD"}},
        {"a pre-formatted field ending in zero adds no line", std::string("AB\0CD\0", 6),
         {std::string("AB\0", 3), std::string("CD\0", 3)}},
        {"pre-formatted lines are not wrapped", std::string(100, 'p') + std::string("\0q", 2),
         {std::string(100, 'p') + '\0', "q"}},
        {"a zero only at the end is not pre-formatted", std::string("ABC\0", 4), {std::string("ABC\0", 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lay({{2, c.text}}), c.lines);
        // Continuation lines carry a blank name of full width, so the field name stands on the
        // first line alone.
        if (c.lines.size() > 1) {
            EXPECT_EQ(Name(1), std::string(12, ' '));
        }
        EXPECT_EQ(Name(0), "Text        ");
    }
}

TEST_F(LayoutTest, NullFieldsDoubleSpaceAndSelection) {
    SetFields({{"F0", 'A'}, {"F1", 'A'}, {"F2", 'A'}, {"F3", 'A'}, {"F4", 'A'}});
    Options().rtn_nulls = 1;
    // Absent fields are listed where they precede a present one: F1 and F2 get a line holding one
    // blank, while F4, after the last present field, gets none.
    EXPECT_EQ(Lay({{0, "zero"}, {3, "three"}}), (Lines{"zero", " ", " ", "three"}));
    EXPECT_EQ(Name(1), "F1          ");
    EXPECT_EQ(Name(2), "F2          ");
    Fields[2].Selected[0] = 0x20;  // an absent field not selected is not listed
    EXPECT_EQ(Lay({{0, "zero"}, {3, "three"}}), (Lines{"zero", " ", "three"}));
    Options().rtn_nulls = 0;
    Options().dbl_sp = 1;
    // Field 2 is still deselected from the step above, so "two" is left out although the record
    // holds it. Double spacing adds a line of 20 blanks after each listed field, the last one
    // included.
    EXPECT_EQ(Lay({{0, "zero"}, {2, "two"}, {3, "three"}}),
              (Lines{"zero", std::string(20, ' '), "three", std::string(20, ' ')}));
    EXPECT_EQ(Name(1), std::string(12, ' '));
}

TEST_F(LayoutTest, LongRecordsAreCutAndDamagedOnesMarked) {
    std::string many;
    // 600 zero-ended pieces would make 600 lines. The table stops at 512, and the last of these,
    // index 511, is given to the notice, which leaves 511 lines of text.
    for (int i = 0; i < 600; ++i) many += std::string("L") + '\0';
    const Lines lines = Lay({{2, many}});
    ASSERT_EQ(lines.size(), 512u);
    EXPECT_EQ(lines[510], std::string("L\0", 2));
    EXPECT_EQ(lines[511], "--- RECORD CUT: ONLY ITS FIRST LINES ARE SHOWN ---");

    const std::string enc = fmt::EncodeRecord({{0, "NUMBER"}, {1, "TITLE TEXT"}});
    // Dropping five bytes removes " TEXT" from the second field while its stored length still says
    // ten, so the five bytes left are shown and the notice follows. Lay can't be used here, as it
    // would encode a whole record again; copy.loaded is still true from the call above.
    copy.bytes.assign(enc.begin(), enc.end() - 5);
    const int last = LayoutRecord(copy);
    ASSERT_EQ(last, 2);
    EXPECT_EQ(Text(0), "NUMBER");
    EXPECT_EQ(Text(1), "TITLE");
    EXPECT_EQ(Text(2), "--- DAMAGED RECORD: FIELD DATA CUT SHORT ---");
    // The bytes stay the same; the flag alone changes which notice is given.
    copy.short_read = true;
    LayoutRecord(copy);
    EXPECT_EQ(Text(2), "--- DAMAGED RECORD: RECORD COULD NOT BE READ IN FULL ---");
}

TEST_F(LayoutTest, HiliteWholeWordsOnlyAndTheFirstLetterKeepsItsCase) {
    SetFields({{"A", 'A'}, {"B", 'A'}});
    NumSets = 2;
    SearchSet[0].Term1 = "HEART";
    SearchSet[0].DataFieldNum = 0;
    // The blanks around the term are not part of the match: HiliteLen for this set is 4, below.
    SearchSet[1].Term1 = "  1994 ";
    SearchSet[1].DataFieldNum = 1;
    const std::string a = "Heart, HEART; hearts sweetheart heart\x82 heart";
    const std::string b = "heart (1994) 19945 x1994";
    std::string enc = fmt::EncodeRecord({{0, a}, {1, b}});
    std::vector<uint8_t> rec(enc.begin(), enc.end());
    // Field data begins after 2 bytes plus 4 for each field, so two fields put the first text at
    // 10.
    const size_t fa = 2 + 8, fb = fa + a.size();
    auto text = [&](size_t at, size_t n) { return std::string(rec.begin() + static_cast<long>(at), rec.begin() + static_cast<long>(at + n)); };

    // Mode 1 ignores DataFieldNum, so "heart" is marked in field 1 too. A marker byte replaces the
    // first letter of a match, and the length stays the same. Set n uses 2n + 1 for a small first
    // letter and 2n + 2 otherwise: "Heart" gets 2, "heart" gets 1, and "1994" of set 1 gets 4.
    HiliteRecord(rec, 1);
    EXPECT_EQ(text(fa, a.size()), "\002eart, \002EART; hearts sweetheart heart\x82 \001eart");
    EXPECT_EQ(text(fb, b.size()), "\001eart (\004" "994) 19945 x1994");
    // HiliteChar is indexed by the marker byte and gives the character it stands for, which is
    // what the text needs to be drawn or restored.
    EXPECT_EQ(HiliteChar[1], 'h');
    EXPECT_EQ(HiliteChar[2], 'H');
    EXPECT_EQ(HiliteChar[4], '1');
    EXPECT_EQ(HiliteLen[0], 5);
    EXPECT_EQ(HiliteLen[1], 4);

    // Mode 0 puts the first letters back, leaving both fields byte for byte as they were.
    HiliteRecord(rec, 0);
    EXPECT_EQ(text(fa, a.size()), a);
    EXPECT_EQ(text(fb, b.size()), b);

    HiliteRecord(rec, 2);  // each set only in its own field
    EXPECT_EQ(text(fa, 1), "\002");
    EXPECT_EQ(text(fb, b.size()), "heart (\004" "994) 19945 x1994");
    // The markers of mode 2 are taken out first, so the check after mode 3 shows that this mode
    // plants none of its own.
    HiliteRecord(rec, 0);
    HiliteRecord(rec, 3);
    EXPECT_EQ(text(fa, a.size()), a);
}

// The highlighter follows the index's word rule: the term the browser lists for "café"
// (CAFÉ) is found in the record in any case, and a letter of the code page continues a
// word ("señor" holds no word "or").
TEST_F(LayoutTest, HiliteFollowsTheIndexWordRuleForCodePageLetters) {
    SetFields({{"A", 'A'}});
    NumSets = 2;
    SearchSet[0].Term1 = "CAF\x90";
    SearchSet[0].DataFieldNum = 0;
    SearchSet[1].Term1 = "OR";
    SearchSet[1].DataFieldNum = 0;
    const std::string a = "caf\x82, Caf\x82 CAF\x90 cafe se\xa4or or";
    std::string enc = fmt::EncodeRecord({{0, a}});
    std::vector<uint8_t> rec(enc.begin(), enc.end());
    const size_t fa = 2 + 4;
    auto text = [&] { return std::string(rec.begin() + static_cast<long>(fa), rec.begin() + static_cast<long>(fa + a.size())); };

    HiliteRecord(rec, 1);
    // Case is folded but accents are not: "cafe" stays unmarked. The final "or" belongs to set 1
    // and has a small first letter, hence marker 3.
    EXPECT_EQ(text(), "\001af\x82, \002af\x82 \002AF\x90 cafe se\xa4or \003r");
    EXPECT_EQ(HiliteChar[1], 'c');
    EXPECT_EQ(HiliteChar[2], 'C');
    EXPECT_EQ(HiliteLen[0], 4);
    HiliteRecord(rec, 0);
    EXPECT_EQ(text(), a);

    // A term whose first letter is a code page letter: its small form is restored too.
    NumSets = 1;
    SearchSet[0].Term1 = "\x90LAN";
    const std::string b = "\x82lan \x90LAN";
    enc = fmt::EncodeRecord({{0, b}});
    // The new record again has one field, so fa still points at its text.
    rec.assign(enc.begin(), enc.end());
    HiliteRecord(rec, 1);
    EXPECT_EQ(std::string(rec.begin() + static_cast<long>(fa), rec.end()), "\001lan \002LAN");
    // Compared as 130, so HiliteChar has to hold unsigned bytes; a signed char would give a
    // negative value here.
    EXPECT_EQ(HiliteChar[1], 0x82);
    EXPECT_EQ(HiliteChar[2], 0x90);
    HiliteRecord(rec, 0);
    EXPECT_EQ(std::string(rec.begin() + static_cast<long>(fa), rec.end()), b);
}

// In a UTF-8 database the highlighter finds folded matches as byte spans of the record
// and plants no marker bytes in the text.
TEST_F(LayoutTest, HiliteSpansOfFoldedMatchesInUtf8Text) {
    DbWords = {words::TextForm::Utf8, false};
    // The destructor puts DbWords back even when the ASSERT below leaves the test early; otherwise
    // later tests would run with UTF-8 word rules.
    struct Restore {
        ~Restore() { DbWords = {}; }
    } restore;
    SetFields({{"A", 'A'}, {"B", 'A'}});
    NumSets = 2;
    SearchSet[0].Term1 = "МОСКВА";
    SearchSet[0].DataFieldNum = 0;
    SearchSet[1].Term1 = "CREME";
    SearchSet[1].DataFieldNum = 1;
    // "Москве" is another word form and is not matched, so this field gives two spans. In the next
    // one "Crème" matches CREME, as accents are folded here.
    const std::string a = "В Москве: москва, МОСКВА.";
    const std::string b = "Crème brûlée";
    const std::string enc = fmt::EncodeRecord({{0, a}, {1, b}});
    std::vector<uint8_t> rec(enc.begin(), enc.end());
    const size_t fa = 2 + 8, fb = fa + a.size();
    auto shown = [&](const words::Span& s) {
        return std::string(rec.begin() + static_cast<long>(s.offset), rec.begin() + static_cast<long>(s.offset + s.length));
    };

    HiliteRecord(rec, 1);
    EXPECT_EQ(std::string(rec.begin(), rec.end()), enc);
    // A reference to the shared list, so it has to be read before the next HiliteRecord call
    // replaces the spans.
    const auto& all = Utf8Hilites.spans;
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(shown(all[0]), "москва");
    EXPECT_EQ(shown(all[1]), "МОСКВА");
    EXPECT_EQ(shown(all[2]), "Crème");
    // Offsets count bytes from the start of the record, header included, not from the start of the
    // field.
    EXPECT_EQ(all[0].offset, fa + a.find("москва"));
    EXPECT_EQ(all[2].offset, fb);
    // CREME is now tied to field 0, where it does not occur, so mode 2 leaves just the two spans
    // of the first set.
    SearchSet[1].DataFieldNum = 0;
    HiliteRecord(rec, 2);  // each set only in its own field
    EXPECT_EQ(Utf8Hilites.spans.size(), 2u);
    HiliteRecord(rec, 0);
    EXPECT_TRUE(Utf8Hilites.spans.empty());
}

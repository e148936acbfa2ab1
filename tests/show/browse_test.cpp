// The browse list on hand-made records: layout, lines of the browse formats, moving,
// going to a record, tags, formats, the mouse.
#include <algorithm>

#include "platform/pckeys.h"
#include "show_fixture.h"

using namespace dk;
using namespace showtest;

namespace {

// Runs the browse list against a scripted keyboard and mouse. A test sets up records, queues keys
// with checks between them, and Browse plays the script through BrowseRecords; the checks read
// screen memory and the list's globals while the list is still running. What is tested after
// Browse returns is the state left for the next visit.
class BrowseTest : public ShowTest {
protected:
    int Browse(dkt::Script s, bool mouse = false) {
        // Ends the list after the test's own keys; its result is then 27, the Escape code.
        s.esc();
        auto& b = StartScreen(std::move(s), mouse);
        const int r = Drive(b, [] { return BrowseRecords(); });
        beeps = b.beeps;
        return r;
    }
    int beeps = 0;
};

// Unsigned, so that codes such as 0xBA compare equal where char is signed.
uint8_t Ch(int row, int col) { return static_cast<uint8_t>(dkt::text(0, row, col, 1)[0]); }
// Leaves out the border columns 0 and 79, so index i in the result is screen column i + 1.
std::string Line(int row) { return dkt::text(0, row, 1, 78); }
// The list window is rows 5 to 19, fifteen records; -1 means that no row has the highlight
// attribute.
int HighlightedRow() {
    for (int r = 5; r <= 19; ++r)
        if (dkt::attr(0, r, 1) == 0x70) return r;
    return -1;
}
// stoi stops at the blanks after the number, and throws if the field holds no number.
int ShownCurRec() { return std::stoi(dkt::text(0, 3, 51, 6)); }

}  // namespace

TEST_F(BrowseTest, LayoutOfTheFirstPage) {
    NumberedRecords(40);
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 3, 42, 37), "\x11 RECORD 1      OF 40     RETRIEVED \x10");
        EXPECT_EQ(dkt::attr(0, 3, 51), 0x30);
        EXPECT_EQ(dkt::attr(0, 3, 61), 0x30);
        EXPECT_EQ(dkt::text(0, 4, 1, 20), "NUMBER      TITLE   ");
        EXPECT_EQ(dkt::attr(0, 4, 1), 0x47);
        EXPECT_EQ(Line(5).substr(0, 30), "R000001     TITLE OF 1        ");
        EXPECT_EQ(HighlightedRow(), 5);
        // Row 19 is the fifteenth row of the window, hence record 15.
        EXPECT_EQ(Line(19).substr(0, 7), "R000015");
        EXPECT_EQ(dkt::attr(0, 6, 1), 0x30);
        EXPECT_EQ(Ch(5, 0), 0xBA);
        EXPECT_EQ(Ch(5, 79), 0xDB);  // the thumb on the first row, a down arrow at the bottom
        EXPECT_EQ(Ch(19, 79), 0x1F);
        EXPECT_EQ(dkt::text(0, 22, 0, 16), "<Enter> Display ");
        EXPECT_EQ(dkt::text(0, 23, 0, 16), "<Esc>   Search  ");
        EXPECT_EQ(dkt::text(0, 21, 34, 31), "  <INS>   Tag Rec \xB3 <F8> Output");
        EXPECT_EQ(dkt::text(0, 22, 34, 33), " <^INS>   Tag All \xB3 <G>  Goto Rec");
        // The key name and the words after it have different attributes.
        EXPECT_EQ(dkt::attr(0, 22, 35), 0x1F);
        EXPECT_EQ(dkt::attr(0, 22, 42), 0x17);
        EXPECT_EQ(dkt::text(0, 23, 54, 12), "            ");  // one format: no digits
    });
    EXPECT_EQ(Browse(s), 27);
}

TEST_F(BrowseTest, LinesOfTheBrowseFormats) {
    SetFields({{"Code", 'N'}, {"Name", 'A'}, {"Other", 'A'}});
    // A format is a run of triples, field, column and width, ended by -1: here field 0 at column 0
    // for 6 characters, then field 1 at column 8 for 10.
    BFData[0] = {0, 0, 6, 1, 8, 10, -1};
    BFData[1] = {2, 0, 10, -1};  // a field none of the records has
    // Ten triples of field 1 at columns 0, 7, ... and a cut one at column 70.
    BFData[2] = {1, 0, 3, 1, 7, 3, 1, 14, 3, 1, 21, 3, 1, 28, 3, 1, 35, 3, 1, 42, 3, 1, 49, 3, 1, 56, 3, 1, 70, 20};
    NumFormats = 3;
    // The explicit lengths keep the embedded zero bytes, at which a plain literal would end. The
    // second record has both fields but no text in them, and the last lacks field 0.
    Records({fmt::EncodeRecord({{0, "  12"}, {1, std::string("  \0\0ALPHA", 9)}}),
             fmt::EncodeRecord({{0, ""}, {1, ""}}),
             fmt::EncodeRecord({{0, "7"}, {1, std::string("AB\0CD", 5)}}),
             fmt::EncodeRecord({{1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}})});
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(Line(5).substr(0, 14), "  12    ALPHA ");  // 'N' keeps its blanks, 'A' does not
        EXPECT_EQ(Line(6).substr(0, 51), "--- NO DISPLAYABLE DATA FOR THIS BROWSE FORMAT --- ");
        EXPECT_EQ(Line(7).substr(0, 12), "7       AB  ");  // the zero byte ends the line
        EXPECT_EQ(dkt::text(0, 23, 54, 12), "123   Format");
        EXPECT_EQ(dkt::attr(0, 23, 54), 0x4F);
        EXPECT_EQ(dkt::attr(0, 23, 55), 0x1F);
    });
    // Digit n selects format index n - 1, and the digit in use has its own attribute.
    s.key('2').check([] {
        EXPECT_EQ(BFNum, 1);
        EXPECT_EQ(dkt::attr(0, 23, 54), 0x1F);
        EXPECT_EQ(dkt::attr(0, 23, 55), 0x4F);
        for (int r = 5; r <= 8; ++r) EXPECT_EQ(Line(r).substr(0, 3), "---");
    });
    s.key('5').key('2').check([] { EXPECT_EQ(BFNum, 1); });  // no such format; the one in use
    s.key('3').check([] {
        EXPECT_EQ(Line(8).substr(0, 60), "ABC    ABC    ABC    ABC    ABC    ABC    ABC    ABC    ABC ");
        // Index 69 is blank and the field starts at 70; of its 20 characters 8 fit before the
        // border at column 79.
        EXPECT_EQ(Line(8).substr(69, 9), " ABCDEFGH");  // cut at the screen edge
        EXPECT_EQ(Ch(8, 79), 0xBA);
    });
    EXPECT_EQ(Browse(s), 27);
    EXPECT_EQ(BFNum, 2);  // kept for the next visit
}

TEST_F(BrowseTest, FewHitsNoScrollBarAndPageKeysStayInTheWindow) {
    NumberedRecords(6);
    dkt::Script s;
    s.check([] { EXPECT_EQ(Ch(5, 79), 0xBA); EXPECT_EQ(Ch(19, 79), 0xBA); });
    // With six hits the last one is on row 5 + 6 - 1 = 10, and PgDn stops there, not on the empty
    // rows below.
    s.ext(key::PgDn).check([] { EXPECT_EQ(HighlightedRow(), 10); EXPECT_EQ(ShownCurRec(), 6); });
    s.ext(key::PgUp).check([] { EXPECT_EQ(HighlightedRow(), 5); });
    s.ext(key::End).check([] {
        EXPECT_EQ(CurRec, 6);
        EXPECT_EQ(TopRec, 1);
        EXPECT_EQ(Line(5).substr(0, 7), "R000001");
        EXPECT_EQ(HighlightedRow(), 10);
    });
    // Down on the last hit does nothing, so the two Ups lead from 6 to 4.
    s.ext(key::Down).ext(key::Up).ext(key::Up).check([] { EXPECT_EQ(CurRec, 4); });
    EXPECT_EQ(Browse(s), 27);
}

TEST_F(BrowseTest, ThirtyThousandHitsEndAndStepBack) {
    NumberedRecords(30000);
    dkt::Script s;
    // The last full window starts at 30000 - 14 = 29986.
    s.ext(key::End).check([] {
        EXPECT_EQ(ShownCurRec(), 30000);
        EXPECT_EQ(HighlightedRow(), 19);
        EXPECT_EQ(Line(19).substr(0, 7), "R030000");
        EXPECT_EQ(Ch(19, 79), 0xDB);
        EXPECT_EQ(Ch(5, 79), 0x1E);
    });
    // Twenty steps cross the window's top at 29986; the step above it brings in the window before,
    // 29971 to 29985, with the highlight on its last line. want is captured by value because the
    // check runs after the loop has moved on.
    for (int want = 29999; want >= 29980; --want)
        s.ext(key::Up).check([want] {
            EXPECT_EQ(ShownCurRec(), want);
            EXPECT_EQ(Line(HighlightedRow()).substr(0, 7), Numbered(want));
        });
    // The highlight is on 29980, inside the window, so the first PgUp goes to the window's top and
    // the next one goes back fifteen records.
    s.ext(key::PgUp).check([] { EXPECT_EQ(TopRec, 29971); EXPECT_EQ(CurRec, 29971); EXPECT_EQ(HighlightedRow(), 5); });
    s.ext(key::PgUp).check([] { EXPECT_EQ(TopRec, 29956); EXPECT_EQ(CurRec, 29956); });
    s.ext(key::PgDn).ext(key::PgDn).check([] { EXPECT_EQ(TopRec, 29986); EXPECT_EQ(HighlightedRow(), 5); });
    // With no further window, PgDn goes to the last hit.
    s.ext(key::PgDn).check([] { EXPECT_EQ(CurRec, 30000); EXPECT_EQ(HighlightedRow(), 19); });
    s.ext(key::Home).check([] { EXPECT_EQ(ShownCurRec(), 1); EXPECT_EQ(Line(5).substr(0, 7), "R000001"); });
    // Help and the search sets use page 1; coming back must show page 0 with the list intact.
    s.ext(key::F1).check([] { EXPECT_EQ(dkt::displayed_page(), 1); }).esc();
    s.ext(key::AltS).check([] { EXPECT_EQ(dkt::text(1, 1, 30, 19), "SEARCH SETS DEFINED"); }).key(' ');
    s.check([] { EXPECT_EQ(dkt::displayed_page(), 0); EXPECT_EQ(Line(5).substr(0, 7), "R000001"); });
    EXPECT_EQ(Browse(s), 27);
}

TEST_F(BrowseTest, GoToRecordAcceptsOneToHits) {
    NumberedRecords(30000);
    dkt::Script s;
    s.key('g').check([] {
        EXPECT_EQ(dkt::text(0, 2, 0, 20), "GO TO RECORD NUMBER:");
        EXPECT_EQ(dkt::attr(0, 2, 0), 0x47);
    });
    // A number above the hit count beeps and leaves the prompt open; Ctrl-Home clears the refused
    // digits before the new number is typed.
    s.keys("30001").enter().ext(key::CtrlHome).keys("30000").enter().check([] {
        EXPECT_EQ(CurRec, 30000);
        // The chosen record goes to the top row even when it is the last hit, where End would put
        // it on row 19.
        EXPECT_EQ(TopRec, 30000);
        EXPECT_EQ(HighlightedRow(), 5);
        EXPECT_EQ(Line(5).substr(0, 7), "R030000");
        EXPECT_EQ(dkt::attr(0, 2, 0), 0x17);
    });
    s.key('G').keys("24001").enter().check([] { EXPECT_EQ(Line(5).substr(0, 7), "R024001"); });
    // Zero, an empty entry and Escape each leave the position alone without a beep, as the count
    // of one at the end confirms.
    s.key('g').keys("0").enter().check([] { EXPECT_EQ(CurRec, 24001); });
    s.key('g').enter().key('g').keys("7").esc().check([] { EXPECT_EQ(CurRec, 24001); });
    EXPECT_EQ(Browse(s), 27);
    EXPECT_EQ(beeps, 1);  // for 30001
}

TEST_F(BrowseTest, TagsWithInsDelAndForEveryHit) {
    NumberedRecords(100000);
    dkt::Script s;
    // Ins tags the current record and steps to the next. A tagged entry holds 0x10 and an untagged
    // one 0xBA, the border character, so the table's values are what column 0 shows.
    s.ext(key::Ins).check([] {
        EXPECT_EQ(Ch(5, 0), 0x10);
        EXPECT_EQ(dkt::attr(0, 5, 0), 0x34);
        EXPECT_EQ(HighlightedRow(), 6);
        EXPECT_EQ(RecTag[1], 0x10);
    });
    s.ext(key::CtrlIns).check([] {
        // Counting starts at entry 1 because records are numbered from 1; entry 0 belongs to no
        // record.
        EXPECT_EQ(std::count(RecTag.begin() + 1, RecTag.end(), 0x10), 100000);
        for (int r = 5; r <= 19; ++r) EXPECT_EQ(Ch(r, 0), 0x10);
        EXPECT_EQ(HighlightedRow(), 6);
    });
    s.ext(key::Del).check([] { EXPECT_EQ(Ch(6, 0), 0xBA); EXPECT_EQ(dkt::attr(0, 6, 0), 0x3F); });
    s.ext(key::End).ext(key::Ins).check([] {
        EXPECT_EQ(CurRec, 100000);  // the last hit: the highlight stays
        EXPECT_EQ(HighlightedRow(), 19);
        EXPECT_EQ(Ch(19, 0), 0x10);
    });
    s.ext(key::CtrlDel).check([] { EXPECT_EQ(std::count(RecTag.begin(), RecTag.end(), 0x10), 0); });
    EXPECT_EQ(Browse(s), 27);
    EXPECT_EQ(RecTag.size(), 100001u);  // kept for the next visit
    EXPECT_EQ(RecTag[2], 0xBA);
}

TEST_F(BrowseTest, TagsOfTheFirstHitsAfterGoingToFiveAndBack) {
    NumberedRecords(40);
    dkt::Script s;
    // Going to 5 puts it on the top row, so the window before it has just records 1 to 4. Row 6
    // must show record 2's tag, and the rows below the fourth record must be blank.
    s.ext(key::Down).ext(key::Ins).key('g').keys("5").enter().ext(key::PgUp).check([] {
        EXPECT_EQ(TopRec, 1);
        EXPECT_EQ(BtmRec, 4);
        EXPECT_EQ(Line(5).substr(0, 7), "R000001");
        EXPECT_EQ(Line(8).substr(0, 7), "R000004");
        EXPECT_EQ(Ch(5, 0), 0xBA);
        EXPECT_EQ(Ch(6, 0), 0x10);
        EXPECT_EQ(Line(9).substr(0, 7), "       ");
    });
    EXPECT_EQ(Browse(s), 27);
}

TEST_F(BrowseTest, DamagedRecordsShowWhatIsSoundWithAMark) {
    const std::string good = fmt::EncodeRecord({{0, "GOOD"}, {1, "TITLE"}});
    const std::string cut = fmt::EncodeRecord({{0, "CUTRECORD"}, {1, "TITLE"}});
    std::string table = fmt::EncodeRecord({{0, "X"}});
    table[0] = 50;  // a field table far longer than the record
    // One sound record, one cut after 15 bytes, one with an impossible field table, and one naming
    // field 9 beside a sound title.
    Records({good, cut.substr(0, 15), table, fmt::EncodeRecord({{9, "NOFIELD"}, {1, "TITLE2"}})});
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(Line(5).substr(60, 18), std::string(18, ' '));
        // Five of the nine characters lie before the cut, and they are still shown.
        EXPECT_EQ(Line(6).substr(0, 5), "CUTRE");
        // The literal is split because D and A are hex digits and would otherwise become part of
        // the \xAE escape.
        EXPECT_EQ(dkt::text(0, 6, 62, 16), "\xAE""DAMAGED RECORD\xAF");
        EXPECT_EQ(dkt::attr(0, 6, 62), 0x34);
        EXPECT_EQ(dkt::text(0, 7, 1, 12), "--- NO DISPL");
        EXPECT_EQ(dkt::text(0, 7, 62, 16), "\xAE""DAMAGED RECORD\xAF");
        EXPECT_EQ(Line(8).substr(12, 6), "TITLE2");
        EXPECT_EQ(dkt::text(0, 8, 62, 16), "\xAE""DAMAGED RECORD\xAF");
    });
    EXPECT_EQ(Browse(s), 27);
}

TEST_F(BrowseTest, MouseClicksLinesTagsScrollBarAndLegend) {
    NumberedRecords(40);
    dkt::Script s;
    // Row 8 holds record 8 - 5 + 1 = 4.
    s.click(8, 20).check([] { EXPECT_EQ(HighlightedRow(), 8); EXPECT_EQ(ShownCurRec(), 4); });
    // A click in column 0 toggles that row's tag without moving the highlight.
    s.click(9, 0).check([] { EXPECT_EQ(RecTag[5], 0x10); EXPECT_EQ(Ch(9, 0), 0x10); EXPECT_EQ(CurRec, 4); });
    s.click(9, 0).check([] { EXPECT_EQ(RecTag[5], 0xBA); });
    s.click(19, 79).check([] { EXPECT_EQ(CurRec, 5); });       // down arrow: Down
    s.click(15, 79).check([] { EXPECT_EQ(TopRec, 16); });      // below the thumb: PgDn
    s.click(5, 79).check([] { EXPECT_EQ(CurRec, 15); });       // up arrow: Up, into the window before
    s.click(21, 40).check([] { EXPECT_EQ(RecTag[15], 0x10); });  // "<INS> Tag Rec"
    s.click(22, 60).check([] { EXPECT_EQ(dkt::text(0, 2, 0, 20), "GO TO RECORD NUMBER:"); });
    s.keys("33").enter().check([] { EXPECT_EQ(CurRec, 33); });
    // The right button ends the list with Escape's result, so this test starts the screen itself
    // and does not use Browse, which would add an Escape.
    s.right_click();
    auto& b = StartScreen(std::move(s), true);
    EXPECT_EQ(Drive(b, [] { return BrowseRecords(); }), 27);
}

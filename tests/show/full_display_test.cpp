// The full record display on hand-made records: layout on screen, highlighting, scrolling,
// steps to other hits, tags and the display options.
#include "platform/pckeys.h"
#include "show_fixture.h"

using namespace dk;
using namespace showtest;

namespace {

std::string Preformatted(const std::string& prefix, int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += prefix + std::to_string(i) + '\0';
    return s;
}

// The text window is 16 rows high (4 to 19), so the 40-line records can scroll while R3 and R4 fit
// whole. R3 has no Title, which the highlighting and null-field tests rely on. A test queues its
// keys and checks in a script; nothing runs until Show is called.
class FullDisplayTest : public ShowTest {
protected:
    void SetUp() override {
        ShowTest::SetUp();
        NumSets = 1;
        SearchSet[0].Term1 = "HEART";
        // The term belongs to field 2 (Text), yet R1 has "heart" in field 1 (Title). That
        // difference lets a test tell highlighting in all fields from highlighting in the search
        // field.
        SearchSet[0].DataFieldNum = 2;
        // Two long records (40 text lines) around a short one.
        Records({fmt::EncodeRecord({{0, "R1"}, {1, "The heart of it"}, {2, Preformatted("LINE ", 38)}}),
                 fmt::EncodeRecord({{0, "R2"}, {1, "heart"}, {2, Preformatted("MORE ", 38)}}),
                 fmt::EncodeRecord({{0, "R3"}, {2, "Heart, " + std::string(100, 'w')}}),
                 fmt::EncodeRecord({{0, "R4"}, {1, "short"}})});
    }
    // Runs the script on the first hit and returns the code the display ended with: 27 for Escape
    // or Enter, 68 for F10. With tags false the tag table stays empty, as when there was no memory
    // for it.
    int Show(dkt::Script s, bool tags = true, bool mouse = false) {
        auto& b = StartScreen(std::move(s), mouse);
        // Hits are numbered from 1, so the table needs one entry more than there are hits. 0xBA is
        // the untagged value that Del must put back.
        if (tags) RecTag.assign(static_cast<size_t>(Hits) + 1, 0xBA);
        else RecTag.clear();
        StartAtFirstHit();
        NumInMem = 0;
        const int r = Drive(b, [] { return FullRecordDisplay(RecAddr[0]); });
        beeps = b.beeps;
        return r;
    }
    int beeps = 0;
};

// The cast keeps codes above 0x7F, such as 0xDB, comparable with plain hex constants where char is
// signed.
uint8_t Ch(int row, int col) { return static_cast<uint8_t>(dkt::text(0, row, col, 1)[0]); }

}  // namespace

TEST_F(FullDisplayTest, OpeningShowsNamesTextAndHighlightedTerms) {
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 4, 2, 12), "Number      ");
        EXPECT_EQ(dkt::attr(0, 4, 2), 0x3F);
        EXPECT_EQ(dkt::text(0, 4, 15, 3), "R1 ");
        EXPECT_EQ(dkt::text(0, 5, 2, 20), "Title        The hea");
        EXPECT_EQ(dkt::text(0, 6, 15, 7), "LINE 0 ");
        EXPECT_EQ(dkt::text(0, 3, 51, 2), "1 ");
        EXPECT_EQ(dkt::text(0, 21, 34, 43), "   SHIFT KEYS  \xB3<+> NextRec\xB3<F8> Output Rec");
        EXPECT_EQ(dkt::text(0, 22, 0, 16), "<F10>   Search  ");
        EXPECT_EQ(dkt::text(0, 23, 8, 6), "Browse");
        // At the top of the record the thumb (0xDB) covers the up arrow's cell on row 4, while row
        // 19 still shows the down arrow.
        EXPECT_EQ(Ch(19, 79), 0x1F);
        EXPECT_EQ(Ch(4, 79), 0xDB);
        EXPECT_EQ(dkt::text(0, 3, 2, 17), std::string(17, '\xCD'));
    });
    s.esc();
    EXPECT_EQ(Show(s), 27);
}

TEST_F(FullDisplayTest, HighlightVariants) {
    dkt::Script s;
    // "The heart of it": the term in field 1 is marked in all fields (the default).
    s.check([] {
        EXPECT_EQ(dkt::text(0, 5, 19, 5), "heart");
        // Text starts at column 15 and "The " takes four cells, so the term fills columns 19 to 23
        // and the normal colour resumes at 24.
        for (int c = 19; c < 24; ++c) EXPECT_EQ(dkt::attr(0, 5, c), 0x4F);
        EXPECT_EQ(dkt::attr(0, 5, 24), 0x30);
    });
    s.key('o').check([] { EXPECT_EQ(dkt::text(0, 18, 63, 15), "DISPLAY OPTIONS"); });
    s.key('h').key('s').check([] { EXPECT_EQ(dkt::attr(0, 5, 19), 0x30); });  // search field only
    s.key('o').key('h').key('a').check([] { EXPECT_EQ(dkt::attr(0, 5, 19), 0x4F); });
    s.key('o').key('h').key('o').check([] {
        EXPECT_EQ(dkt::text(0, 5, 19, 5), "heart");
        EXPECT_EQ(dkt::attr(0, 5, 19), 0x30);
    });
    // Two steps lead to R3, whose text is on row 5 because it has no Title.
    s.key('+').key('+').check([] {
        EXPECT_EQ(dkt::text(0, 5, 15, 7), "Heart, ");  // off stays off on the next record
        EXPECT_EQ(dkt::attr(0, 5, 15), 0x30);
    });
    s.key('o').key('h').key('a').check([] { EXPECT_EQ(dkt::attr(0, 5, 15), 0x4F); });
    s.esc();
    EXPECT_EQ(Show(s), 27);
    EXPECT_EQ(Options().hilite, 1);
}

TEST_F(FullDisplayTest, ScrollingAndStepsKeepTheTopLineUnlessTheRecordIsShorter) {
    dkt::Script s;
    s.ext(key::PgDn).check([] {
        EXPECT_EQ(dkt::text(0, 4, 15, 8), "LINE 13 ");
        EXPECT_EQ(Ch(4, 79), 0x1E);
        EXPECT_EQ(Ch(19, 79), 0x1F);
    });
    s.ext(key::Up).check([] { EXPECT_EQ(dkt::text(0, 4, 15, 8), "LINE 12 "); });
    s.key('+').check([] {
        EXPECT_EQ(dkt::text(0, 3, 51, 2), "2 ");
        EXPECT_EQ(dkt::text(0, 4, 15, 8), "MORE 12 ");  // a long record: the same top line
    });
    s.key('+').check([] {
        EXPECT_EQ(CurRec, 3);
        EXPECT_EQ(dkt::text(0, 4, 2, 20), "Number       R3     ");  // short: its last page, from the top
    });
    s.ext(key::End).check([] { EXPECT_EQ(dkt::text(0, 4, 15, 2), "R3"); });
    s.key('+').key('+').check([] { EXPECT_EQ(CurRec, 4); });  // past the last hit: nothing
    // One step more than needed: from hit 4 three steps reach hit 1, and the fourth changes
    // nothing.
    s.key('-').key('-').key('-').key('-').check([] { EXPECT_EQ(CurRec, 1); });
    // The last of the 40 lines lands on the bottom row, not at the top of an empty window.
    s.ext(key::End).check([] {
        EXPECT_EQ(dkt::text(0, 19, 15, 8), "LINE 37 ");
        EXPECT_EQ(Ch(19, 79), 0xDB);
    });
    s.ext(key::Home).check([] { EXPECT_EQ(dkt::text(0, 4, 15, 2), "R1"); });
    s.key(key::Enter);
    EXPECT_EQ(Show(s), 27);
    EXPECT_EQ(CurRec, 1);
}

TEST_F(FullDisplayTest, HorizontalScrolling) {
    Records({fmt::EncodeRecord({{0, "W"}, {2, std::string(100, 'h') + '\0' + "x"}})});
    // The inner lambda captures c by value because it runs during Show, long after at() has
    // returned.
    auto at = [](int c) { return [c] { EXPECT_EQ(Ch(20, 15 + 0), c == 0 ? 0xFE : 0x11); }; };
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(Ch(20, 15), 0xFE);  // the thumb at the left end
        EXPECT_EQ(Ch(20, 77), 0x10);
        EXPECT_EQ(dkt::attr(0, 20, 77), 0x34);
    });
    s.ext(key::Right).check([] {
        EXPECT_EQ(Ch(20, 15), 0x11);
        EXPECT_EQ(Ch(20, 16), 0xFE);  // 15 + 1 * 63 / (101 - 63)
    });
    // Tab goes to the next multiple of 8, here from offset 1 to 8, not 9. The thumb is then at 15
    // + 8 * 63 / 38 = 28.
    s.key(key::Tab).check([] { EXPECT_EQ(Ch(20, 15 + 8 * 63 / 38), 0xFE); });
    // The longest line counts 101 with its zero byte and the window shows 63, so the largest
    // offset is 38. The formula would give column 78 there, but the thumb stops at 77.
    s.ext(key::CtrlRight).check([] {
        EXPECT_EQ(Ch(20, 77), 0xFE);  // at the right end: col 38
        EXPECT_EQ(dkt::text(0, 5, 15, 63), std::string(62, 'h') + " ");  // the zero byte ends it
    });
    // Shift-Tab goes back to the multiple of 8 below 38, which is 32.
    s.ext(key::Right).ext(key::ShiftTab).check([] { EXPECT_EQ(Ch(20, 15 + 32 * 63 / 38), 0xFE); });
    s.ext(key::CtrlLeft).check(at(0));
    s.ext(key::Right).key('o').esc().check(at(0));  // Escape in the options: offset 0 again
    s.esc();
    EXPECT_EQ(Show(s), 27);
}

TEST_F(FullDisplayTest, TagsAndMissingTagTable) {
    dkt::Script s;
    s.ext(key::Ins).check([] {
        EXPECT_EQ(dkt::text(0, 3, 2, 17), "\x11 RECORD TAGGED \x10");
        EXPECT_EQ(dkt::attr(0, 3, 3), 0x34);
        EXPECT_EQ(RecTag[1], 0x10);
    });
    s.key('+').check([] { EXPECT_EQ(dkt::text(0, 3, 2, 3), "\xCD\xCD\xCD"); });
    s.key('-').check([] { EXPECT_EQ(dkt::text(0, 3, 4, 6), "RECORD"); });
    s.ext(key::Del).check([] { EXPECT_EQ(RecTag[1], 0xBA); });
    s.ext(key::F10);
    EXPECT_EQ(Show(s), 68);

    // Without a tag table Ins must show a message instead of writing to the table; the space
    // dismisses it.
    dkt::Script n;
    n.ext(key::Ins).check([] { EXPECT_EQ(dkt::text(0, 0, 22, 35), " NOT ENOUGH MEMORY FOR OUTPUT TAGS "); });
    n.key(' ').esc();
    EXPECT_EQ(Show(n, false), 27);
}

TEST_F(FullDisplayTest, OptionsSpacingNameLengthNullsAndSelection) {
    dkt::Script s;
    s.key('o').key('s').key('d').check([] {
        EXPECT_EQ(dkt::text(0, 5, 2, 5), "     ");  // an empty line after the first field
        EXPECT_EQ(dkt::text(0, 6, 2, 5), "Title");
    });
    s.key('o').key('s').key('s');
    s.key('o').key('l').check([] {
        EXPECT_EQ(dkt::text(0, 2, 0, 51), "NUMBER OF FIELD NAME CHARACTERS TO DISPLAY (0..12):");
    });
    // 13 is out of range, so it beeps and the prompt stays open. Ctrl-End clears it before 0 is
    // typed. At length 0 the text starts in column 2, with no gap for names.
    s.keys("13").enter().ext(key::CtrlEnd).keys("0").enter().check([] {
        EXPECT_EQ(FD_NameLen, 0);
        EXPECT_EQ(dkt::text(0, 4, 2, 3), "R1 ");
        EXPECT_EQ(dkt::attr(0, 2, 0), 0x17);
    });
    s.key('o').key('l').ext(key::CtrlEnd).keys("5").enter().check([] {
        EXPECT_EQ(dkt::text(0, 4, 2, 9), "Numbe R1 ");
    });
    s.key('+').key('+').check([] { EXPECT_EQ(dkt::text(0, 5, 2, 5), "Text "); });
    s.key('o').key('n').key('r').check([] {
        EXPECT_EQ(dkt::text(0, 5, 2, 7), "Title  ");  // the absent field listed blank
        EXPECT_EQ(dkt::text(0, 6, 2, 5), "Text ");
    });
    s.key('o').key('f').key('s').check([] { EXPECT_EQ(dkt::text(0, 0, 65, 15), "DISPLAY FIELDS "); });
    // R3 has no Title, but nulls are still retained, so the blank Title line moves to the top once
    // Number is deselected.
    s.ext(key::Del).enter().check([] {
        EXPECT_EQ(Fields[0].Selected[0], 0x20);
        EXPECT_EQ(dkt::text(0, 4, 2, 5), "Title");
    });
    s.key('o').key('f').key('a').check([] { EXPECT_EQ(dkt::text(0, 4, 2, 5), "Numbe"); });
    s.key('o').esc().esc();
    EXPECT_EQ(Show(s), 27);
    EXPECT_EQ(beeps, 1);  // for 13
}

// Each option menu opens with its bar on the option last taken; after Null Fields the
// DISPLAY OPTIONS menu remembers the number of the menu it opened (4), so its bar starts
// on Name Length.
TEST_F(FullDisplayTest, OptionMenusOpenOnTheLastChoice) {
    constexpr int kBar = 0x70;
    // Checks all five option rows, so a second bar left on another row fails as well.
    auto bar_on_row = [](int row) {
        for (int r = 19; r <= 23; ++r) EXPECT_EQ(dkt::attr(0, r, 64) == kBar, r == row) << r;
    };
    dkt::Script s;
    s.key('o').check([&] { bar_on_row(19); });
    s.key('h').key('o');  // HIGHLIGHTING: Off
    s.key('o').check([&] { bar_on_row(20); });
    s.key('h').check([&] { bar_on_row(21); });
    s.key('a');
    s.key('o').key('n').key('r');  // NULL FIELDS: Retain nulls
    // The bar row is 18 plus the remembered number: 2 for Highlighting gives row 20, and 4 gives
    // row 22, although Null Fields itself is on row 23.
    s.key('o').check([&] { bar_on_row(22); });
    s.key('n').check([&] { bar_on_row(20); });
    s.esc().esc();
    EXPECT_EQ(Show(s), 27);
    EXPECT_EQ(Options().hilite, 1);
    EXPECT_EQ(Options().rtn_nulls, 1);
    EXPECT_EQ(Options().menu_choice[0], 4);
}

TEST_F(FullDisplayTest, MouseOnTheLegendAndTheScrollBar) {
    dkt::Script s;
    s.click(19, 79).check([] { EXPECT_EQ(dkt::text(0, 4, 2, 5), "Title"); });
    s.click(12, 79).check([] { EXPECT_EQ(dkt::text(0, 4, 15, 8), "LINE 14 "); });  // below the thumb
    s.click(21, 55).check([] { EXPECT_EQ(CurRec, 2); });  // <+>
    s.click(23, 55).check([] { EXPECT_EQ(RecTag[2], 0x10); });  // <INS>
    s.mouse(22, 5, 1);  // <F10>
    EXPECT_EQ(Show(s, true, true), 68);
}

TEST_F(FullDisplayTest, NullFieldsOptionOnlyForRecordsInFieldOrder) {
    // The first record stores field 2 before field 0, so it is out of field order; the second is
    // in order and gets the option.
    Records({fmt::EncodeRecord({{2, "TEXT FIRST"}, {0, "R1"}}), fmt::EncodeRecord({{0, "R2"}})});
    dkt::Script s;
    s.key('o').check([] {
        EXPECT_EQ(dkt::text(0, 22, 63, 11), "Name Length");
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 23, 61, 1)[0]), 0xC8);  // the box ends: no Null Fields
        EXPECT_EQ(dkt::text(0, 4, 2, 4), "Text");  // the record in table order
    });
    s.esc().key('+').key('o').check([] { EXPECT_EQ(dkt::text(0, 23, 63, 11), "Null Fields"); });
    s.esc().esc();
    EXPECT_EQ(Show(s), 27);
}

// Search-set entry: the logic and distance menus, the index list and the chain that
// builds a set.
#include "gets/gets_internal.h"
#include "gets_fixture.h"

using namespace dk;
using namespace getstest;

namespace {

// Each test queues keys, clicks and checks in a Script, then lets Drive run the menu calls that
// use them up, so a check sees the screen as the steps queued before it left it.
class EntryTest : public GetsTest {
protected:
    // n indexes "IDX00".. (names), each a small valid index.
    void MakeIndexes(int n, const std::vector<std::string>& names = {}) {
        // Indexes past the end of names fall back to IDXnn. Each gets the terms T00 to T19, so a
        // test may pass T05 as a start term and expect T00 where the browser starts at the top.
        for (int i = 0; i < n; ++i) {
            IndexLayout s;
            char buf[16];
            std::snprintf(buf, sizeof buf, "IDX%02d", i);
            s.name = i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)] : buf;
            s.terms = NumberedTerms("T", 20, 2);
            db.add(s);
        }
        // Opening comes last because open() writes out what add() has gathered; an index added
        // afterwards would be absent from the files.
        db.open(dir);
    }
    int Indexes(dkt::Script s, int querynum = 0, int input = -1, const std::string& term = "",
                bool mouse = false) {
        // StartScreen also clears the run memory, so each Indexes call starts with no remembered
        // index. A test of that memory has to make its calls inside one Drive.
        auto& b = StartScreen(std::move(s), mouse);
        return Drive(b, [&] { return GetIndex(querynum, input, term, 1); });
    }
};

std::string NameOnRow(int row) { return Trim(dkt::text(0, row, 19, 12)); }
// The bar is found by its colour, 0x70, in the first name cell of the 13 list rows. The result is
// -1 when no row has it, so CurrentName is of use only while the list is on the screen.
int CurrentRow() {
    for (int r = 7; r <= 19; ++r)
        if (dkt::attr(0, r, 19) == 0x70) return r;
    return -1;
}
std::string CurrentName() { return NameOnRow(CurrentRow()); }

}  // namespace

// The options And, Or and Not stand on rows 5 to 7 and return 1 to 3, so the row under the bar is
// the code plus 4.
TEST_F(EntryTest, LogicMenuLayoutChoiceAndMemory) {
    MakeIndexes(1);
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 3, 1, 14), " SELECT LOGIC ");
        EXPECT_EQ(dkt::attr(0, 3, 1), 0x34);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 4, 0, 1)[0]), 0xC9);
        EXPECT_EQ(dkt::text(0, 4, 1, 13), "\x11 OPERATORS \x10");
        EXPECT_EQ(dkt::text(0, 5, 2, 12), "And         ");
        EXPECT_EQ(dkt::text(0, 7, 2, 3), "Not");
        EXPECT_EQ(dkt::attr(0, 5, 3), 0x70);   // bar on And, the first choice of the run
        EXPECT_EQ(dkt::attr(0, 6, 2), 0x34);   // hot letter O
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 8, 15, 1)[0]), 0xBC);
    });
    s.key('n');                                      // GetLogic(-1) -> 3
    s.check([] { EXPECT_EQ(dkt::attr(0, 7, 3), 0x70); }).enter();  // starts on the last: Not
    // This is the third call, GetLogic(2): the bar is on Or, row 6, although Not was chosen last,
    // so a code passed in goes before the remembered one.
    s.ext(81).check([] { EXPECT_EQ(dkt::attr(0, 6, 3), 0x70); });   // PgDn passed back, menu again
    s.ext(31).check([] {                                             // Alt-S: the query on page 1
        EXPECT_EQ(dkt::displayed_page(), 1);
        EXPECT_EQ(dkt::text(1, 1, 30, 19), "SEARCH SETS DEFINED");
    }).key(' ');
    s.check([] {
        EXPECT_EQ(dkt::displayed_page(), 0);
        EXPECT_EQ(dkt::text(0, 3, 1, 14), " SELECT LOGIC ");
    }).esc();
    auto& b = StartScreen(s);
    Drive(b, [&] {
        // The three calls share one script: n ends the first, Enter the second and Esc the third.
        EXPECT_EQ(GetLogic(-1), 3);
        EXPECT_EQ(dkt::text(0, 3, 1, 15), std::string(15, ' '));
        EXPECT_EQ(dkt::attr(0, 3, 1), 0x30);
        EXPECT_EQ(GetLogic(-1), 3);
        EXPECT_EQ(GetLogic(2), -1);
        return 0;
    });
}

// Distance d stands on row 10 + d: the offered 4 is on row 14 and the remembered 6 on row 16, from
// where Down and Enter give 7.
TEST_F(EntryTest, DistanceMenu) {
    MakeIndexes(1);
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 9, 1, 15), "SELECT DISTANCE");
        EXPECT_EQ(dkt::text(0, 10, 1, 12), "\x11 DISTANCE \x10");
        EXPECT_EQ(dkt::text(0, 11, 2, 12), "1 Word      ");
        EXPECT_EQ(dkt::text(0, 19, 2, 7), "9 Words");
        EXPECT_EQ(dkt::attr(0, 14, 3), 0x70);  // offered 4
    }).key('6');
    s.check([] { EXPECT_EQ(dkt::attr(0, 16, 3), 0x70); }).ext(80).enter();  // last choice 6
    s.mouse(22, 5, 0).esc();
    auto& b = StartScreen(s);
    Drive(b, [&] {
        EXPECT_EQ(GetAdjDist(4), 6);
        EXPECT_EQ(GetAdjDist(-1), 7);
        EXPECT_EQ(GetAdjDist(-1), -1);
        return 0;
    });
}

// One click on an option of the logic and distance menus chooses it, as their help says.
TEST_F(EntryTest, OneClickChoosesInTheLogicAndDistanceMenus) {
    MakeIndexes(1);
    dkt::Script s;
    s.click(6, 5).idle();   // Or
    s.tap(17, 5).idle();    // 7 Words
    auto& b = StartScreen(s, true);
    Drive(b, [&] {
        EXPECT_EQ(GetLogic(-1), 2);
        EXPECT_EQ(GetAdjDist(4), 7);
        return 0;
    });
}

TEST_F(EntryTest, IndexListLayoutAndTypedPrefix) {
    MakeIndexes(5, {"TITLE", "AUTHOR", "ABSTRACT", "YEAR", "A_VERY_LONG_NAME"});
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 3, 19, 13), "SELECT INDEX ");
        EXPECT_EQ(dkt::attr(0, 3, 19), 0x34);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 4, 17, 1)[0]), 0xC9);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 20, 32, 1)[0]), 0xBC);
        EXPECT_EQ(dkt::text(0, 6, 18, 11), "\x11 INDEXES \x10");
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 6, 32, 1)[0]), 0xB9);
        EXPECT_EQ(dkt::attr(0, 5, 25), 0x30);
        EXPECT_EQ(NameOnRow(7), "TITLE");
        EXPECT_EQ(NameOnRow(11), "A_VERY_LONG_");  // cut to 12
        EXPECT_EQ(CurrentRow(), 7);
        EXPECT_EQ(dkt::attr(0, 8, 19), 0x30);
        // At most 13 indexes: no scroll bar.
        for (int r = 7; r <= 19; ++r) EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, r, 32, 1)[0]), 0xBA);
        EXPECT_EQ(dkt::cursor(0).col, 19);
        EXPECT_FALSE(dkt::cursor(0).hidden());
    });
    // Matching ignores case and takes the first name in index order, while the field keeps the
    // letters as typed. The cursor follows them: 19 + 2 = 21.
    s.keys("ab").check([] {
        EXPECT_EQ(CurrentName(), "ABSTRACT");
        EXPECT_EQ(dkt::text(0, 5, 19, 2), "ab");
        EXPECT_EQ(dkt::attr(0, 5, 19), 0x70);
        EXPECT_EQ(dkt::cursor(0).col, 21);
    });
    // A character that matches nothing still joins the typed text; only the bar stays. That is why
    // two Backspaces are needed to get from abx to a, where AUTHOR (index 1) comes before ABSTRACT
    // (index 2).
    s.key('x').check([] { EXPECT_EQ(CurrentName(), "ABSTRACT"); });  // no name starts "ABX"
    s.key(8).key(8).check([] { EXPECT_EQ(CurrentName(), "AUTHOR"); });  // "A"
    s.key(8).check([] { EXPECT_EQ(CurrentName(), "TITLE"); });  // empty prefix: index 0
    s.keys("y").ext(84).check([] { EXPECT_EQ(dkt::text(0, 5, 19, 1), "y"); });  // Shift-F1 ignored
    // The field holds 12 characters: y and eleven digits fit, and the other four digits are
    // dropped. The bar stays on YEAR, so the next Down reaches index 4.
    s.keys("123456789012345").check([] { EXPECT_EQ(dkt::text(0, 5, 19, 13), "y12345678901 "); });
    s.ext(80).check([] {
        EXPECT_EQ(CurrentName(), "A_VERY_LONG_");
        EXPECT_EQ(dkt::text(0, 5, 19, 13), std::string(13, ' '));  // movement clears the prefix
    });
    s.esc();
    EXPECT_EQ(Indexes(s), -1);
    EXPECT_EQ(dkt::attr(0, 10, 20), 0x3F);
    EXPECT_EQ(dkt::text(0, 10, 17, 16), std::string(16, ' '));
    EXPECT_TRUE(dkt::cursor(0).hidden());
}

TEST_F(EntryTest, IndexListMovement) {
    MakeIndexes(30);
    struct Case {
        const char* what;
        std::function<void(dkt::Script&)> keys;
        const char* current;
        int row;
        const char* top;
    };
    // The window shows 13 names, so its top can be at most 30 - 13 = 17. PgDn first goes to the
    // bottom row (IDX12) and only then moves 12 on (IDX24 with IDX12 on top); PgUp does the same
    // upward. A typed name goes to the top row unless that limit stops it: IDX25 lands on row 7 +
    // 25 - 17 = 15.
    const Case cases[] = {
        {"Up at index 0", [](dkt::Script& s) { s.ext(72); }, "IDX00", 7, "IDX00"},
        {"Down twice", [](dkt::Script& s) { s.ext(80).ext(80); }, "IDX02", 9, "IDX00"},
        {"PgDn", [](dkt::Script& s) { s.ext(81); }, "IDX12", 19, "IDX00"},
        {"PgDn twice", [](dkt::Script& s) { s.ext(81).ext(145); }, "IDX24", 19, "IDX12"},
        {"Down on the bottom row scrolls", [](dkt::Script& s) { s.ext(81).ext(80); }, "IDX13", 19, "IDX01"},
        {"PgDn at the end", [](dkt::Script& s) { s.ext(79).ext(81); }, "IDX29", 19, "IDX17"},
        {"PgUp", [](dkt::Script& s) { s.ext(79).ext(73); }, "IDX17", 7, "IDX17"},
        {"PgUp twice", [](dkt::Script& s) { s.ext(79).ext(73).ext(141); }, "IDX05", 7, "IDX05"},
        {"PgUp stops at 0", [](dkt::Script& s) { s.ext(80).ext(73).ext(73); }, "IDX00", 7, "IDX00"},
        {"Home", [](dkt::Script& s) { s.ext(79).ext(71); }, "IDX00", 7, "IDX00"},
        {"Typed index near the end", [](dkt::Script& s) { s.keys("idx25"); }, "IDX25", 15, "IDX17"},
        {"Typed index", [](dkt::Script& s) { s.keys("idx1"); }, "IDX10", 7, "IDX10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dkt::Script s;
        c.keys(s);
        const std::string cur = c.current, top = c.top;
        const int row = c.row;
        s.check([=] {
            EXPECT_EQ(CurrentName(), cur);
            EXPECT_EQ(CurrentRow(), row);
            EXPECT_EQ(NameOnRow(7), top);
        });
        s.esc();
        EXPECT_EQ(Indexes(s), -1);
    }
}

TEST_F(EntryTest, FourteenIndexesAndPreselection) {
    MakeIndexes(14);
    dkt::Script s;
    // Fourteen is the smallest count with a scroll bar. End scrolls by 14 - 13 = 1, and the thumb
    // on row 19 takes the place of the down arrow.
    s.ext(79).check([] {
        EXPECT_EQ(NameOnRow(7), "IDX01");
        EXPECT_EQ(CurrentName(), "IDX13");
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 7, 32, 1)[0]), 30);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 19, 32, 1)[0]), 219);
    }).esc();
    EXPECT_EQ(Indexes(s), -1);
}

TEST_F(EntryTest, EditingTheLastOfTwentyOpensTheLastPage) {
    MakeIndexes(20);
    dkt::Script s;
    // Index 19 is preselected. The top is held at 20 - 13 = 7, which leaves the bar on row 7 + 19
    // - 7 = 19.
    s.check([] {
        EXPECT_EQ(NameOnRow(7), "IDX07");
        EXPECT_EQ(CurrentName(), "IDX19");
        EXPECT_EQ(CurrentRow(), 19);
    }).esc();
    EXPECT_EQ(Indexes(s, 2, 19, "T05"), -1);
}

TEST_F(EntryTest, AcceptHandsTheIndexAndTermToTheBrowser) {
    MakeIndexes(3, {"ONE", "TWO", "THREE"});
    dkt::Script s;
    s.check([] { EXPECT_EQ(CurrentName(), "TWO"); });
    s.enter().check([] {
        EXPECT_EQ(dkt::text(0, 5, 19, 12), "TWO         ");
        EXPECT_EQ(dkt::attr(0, 5, 19), 0x70);
        EXPECT_EQ(dkt::text(0, 3, 19, 13), std::string(13, ' '));
        EXPECT_EQ(TermOnRow(HighlightedTermRow()), "T05");  // the preselected set's term
    });
    s.esc().check([] {  // back in the list
        EXPECT_EQ(dkt::text(0, 3, 19, 13), "SELECT INDEX ");
        EXPECT_EQ(dkt::text(0, 5, 19, 12), std::string(12, ' '));
    });
    s.ext(80).enter().check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "T00"); });  // another index: no term
    s.enter();
    EXPECT_EQ(Indexes(s, 4, 1, "T05"), 1);
    EXPECT_EQ(SearchSet[4].IndexName, "THREE");
    EXPECT_EQ(SearchSet[4].Term1, "T00");
    EXPECT_EQ(SearchSet[4].Logic, 1);
}

TEST_F(EntryTest, IndexListRemembersTheAcceptedIndex) {
    MakeIndexes(20);
    dkt::Script s;
    s.ext(81).ext(80).enter().enter();                     // IDX13 on row 12, accepted
    // The row is remembered along with the index. Placed by the rule for typed names, IDX13 would
    // be on row 13, under a top of IDX07; here it is still on the bottom row where it was
    // accepted.
    s.check([] { EXPECT_EQ(CurrentName(), "IDX13"); EXPECT_EQ(CurrentRow(), 19); }).esc();
    auto& b = StartScreen(s);
    Drive(b, [] {
        EXPECT_EQ(GetIndex(0, -1, "", 0), 0);
        EXPECT_EQ(GetIndex(1, -1, "", 2), -1);
        return 0;
    });
}

TEST_F(EntryTest, IndexListMouse) {
    MakeIndexes(20);
    dkt::Script s;
    s.click(10, 22).check([] { EXPECT_EQ(CurrentName(), "IDX03"); });
    s.click(19, 32).check([] { EXPECT_EQ(CurrentName(), "IDX04"); });   // scroll bar Down arrow
    s.click(7, 32).check([] { EXPECT_EQ(CurrentName(), "IDX03"); });    // Up arrow
    s.click(16, 32).check([] { EXPECT_EQ(CurrentName(), "IDX12"); });   // below the thumb: PgDn
    s.click(24, 28).check([] { EXPECT_EQ(CurrentName(), "IDX19"); });   // the End area
    s.click(24, 20).check([] { EXPECT_EQ(CurrentName(), "IDX00"); });   // Home
    s.click(23, 30).check([] { EXPECT_EQ(CurrentName(), "IDX12"); });   // PgDn
    s.click(8, 25).wait(1600).click(8, 25).check([] { EXPECT_EQ(CurrentName(), "IDX01"); });
    s.click(9, 25).click(9, 25);  // a double click accepts: the term browser opens
    s.check([] { EXPECT_EQ(dkt::text(0, 3, 36, 17), "ENTER SEARCH TERM"); }).esc();
    s.right_click(12, 40);
    EXPECT_EQ(Indexes(s, 0, -1, "", true), -1);
    // The remembered line is that of the last click on a name; the right click on row 12, which
    // acts as Esc, leaves it alone.
    EXPECT_EQ(RunMemory().index_line, 9);
}

TEST_F(EntryTest, TheArrowCellsScrollAShortList) {
    MakeIndexes(3);  // no scroll bar; rows 7 and 19 of its column still give Up and Down
    dkt::Script s;
    s.click(19, 32).click(19, 32).check([] { EXPECT_EQ(CurrentName(), "IDX02"); });
    s.click(7, 32).check([] { EXPECT_EQ(CurrentName(), "IDX01"); });
    s.click(12, 32).check([] { EXPECT_EQ(CurrentName(), "IDX01"); });  // no thumb: nothing
    s.right_click();
    EXPECT_EQ(Indexes(s, 0, -1, "", true), -1);
}

TEST_F(EntryTest, ClicksOnEmptyRowsDoNothing) {
    MakeIndexes(3);
    dkt::Script s;
    // The three names fill rows 7 to 9. Row 15 is empty, and a double click there must neither
    // move the bar nor accept.
    s.click(15, 22).click(15, 22).check([] { EXPECT_EQ(CurrentName(), "IDX00"); });
    s.mouse(8, 22, 1).mouse(8, 22, 1);  // held on a new row: selected, then accepted
    s.check([] { EXPECT_EQ(dkt::text(0, 5, 19, 5), "IDX01"); }).mouse(8, 22, 0).esc();
    s.right_click();
    EXPECT_EQ(Indexes(s, 0, -1, "", true), -1);
}

TEST_F(EntryTest, TheChainStepsBackOnEsc) {
    MakeIndexes(2);
    dkt::Script s;
    // The first set: straight to the index list; Esc abandons it.
    s.check([] {
        EXPECT_EQ(dkt::text(0, 3, 19, 13), "SELECT INDEX ");
        EXPECT_EQ(dkt::text(0, 3, 1, 14), std::string(14, ' '));
        EXPECT_EQ(dkt::text(0, 21, 0, 4), "<F1>");  // the scroll-key legend
    }).esc();
    // A later set: the logic menu first; Esc in the index list goes back to it, on Or.
    s.key('o').esc().check([] { EXPECT_EQ(dkt::attr(0, 6, 3), 0x70); }).esc();
    // Accepted: the logic code comes back.
    s.key('n').enter().enter();
    auto& b = StartScreen(s);
    Drive(b, [] {
        // The three calls take their keys from the script in turn. Set 0 has nothing to be
        // combined with and skips the logic menu; from the index list Esc therefore ends it at
        // once, but takes set 1 one menu back.
        EXPECT_EQ(GetSearchSet(0, -1, "", -1), -1);
        EXPECT_EQ(GetSearchSet(1, -1, "", -1), -1);
        EXPECT_EQ(GetSearchSet(1, -1, "", -1), 3);
        return 0;
    });
    EXPECT_EQ(SearchSet[1].Logic, 3);
    // For a single term SearchType equals the logic code; a range would have 10 more, 13 here.
    EXPECT_EQ(SearchSet[1].SearchType, 3);
}

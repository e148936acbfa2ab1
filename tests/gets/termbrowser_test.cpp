// The term browser on hand-made indexes: layout, typed positioning, the five kinds of
// search set, the pair and relational keys, movement, remembered start, mouse.
#include <numeric>

#include "gets/gets_internal.h"
#include "gets_fixture.h"

using namespace dk;
using namespace getstest;

namespace {

// Index 0: 70 numbered terms "T000".."T069" (six blocks); index 1: short text terms with
// blanks and digits; index 2: numeric.
class TermBrowserTest : public GetsTest {
protected:
    // SHORT is index 3; its five terms leave rows 12 to 19 empty and need no scroll bar. The
    // counts and addresses returned by add() are kept as the source of the expected values.
    void SetUp() override {
        GetsTest::SetUp();
        const BrowserIndexes w = AddBrowserIndexes(db);
        numbered_ = w.numbered;
        text_ = w.text;
        numeric_ = w.numeric;
        IndexLayout shortlist;
        shortlist.name = "SHORT";
        shortlist.terms = {"AA", "BB", "CC", "DD", "EE"};
        db.add(shortlist);
        db.open(dir);
    }
    // Both ends are included, hence the + 1 on the end iterator. Term i has i % 7 + 1 postings, so
    // Sum(0, 5) is 1 + 2 + 3 + 4 + 5 + 6 = 21.
    int32_t Sum(int from, int to) const {
        return std::accumulate(numbered_.counts.begin() + from, numbered_.counts.begin() + to + 1, 0);
    }
    // The 64 bytes put before the first index make MainOffset count: T010 comes after 34 postings
    // of 8 bytes, so its offset is 64 + 272 = 336. A set that left out MainOffset would not match.
    int32_t Offset(int term) const {
        return static_cast<int32_t>(Index[0].MainOffset + numbered_.addrs[static_cast<size_t>(term)]);
    }
    // An accepted set returns opnum, 2 by default, and Esc returns -1. Slot 3 shows that the set
    // goes where it is told and not simply to the first slot.
    int Browse(dkt::Script s, int ndx = 0, const std::string& start = "", int slot = 3, int opnum = 2,
               bool mouse = false) {
        auto& b = StartScreen(std::move(s), mouse);
        return Drive(b, [&] { return GetTerm(slot, ndx, start, opnum); });
    }
    WrittenIndex numbered_, text_, numeric_;
};

}  // namespace

TEST_F(TermBrowserTest, LayoutOfTheFirstPage) {
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 3, 36, 41), "ENTER SEARCH TERM OR RELATIONAL OPERATOR ");
        EXPECT_EQ(dkt::attr(0, 3, 36), 0x34);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 4, 34, 1)[0]), 0xC9);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 20, 79, 1)[0]), 0xBC);
        EXPECT_EQ(dkt::text(0, 6, 35, 16), "\x11 SEARCH TERMS \x10");
        EXPECT_EQ(dkt::text(0, 6, 64, 15), "\x11 OCCURRENCES \x10");
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 6, 55, 1)[0]), 0xCD);
        EXPECT_EQ(dkt::text(0, 21, 37, 43), "        SEARCH RELATIONAL OPERATORS        ");
        EXPECT_EQ(dkt::text(0, 22, 37, 42), " <Alt> & < for \xF3 \xB3 <TAB>    for RANGE     ");
        EXPECT_EQ(dkt::text(0, 23, 37, 42), " <Alt> & > for \xF2 \xB3 <@ENTER> for ADJACENCY ");
        EXPECT_EQ(dkt::attr(0, 22, 37), 0x17);
        EXPECT_EQ(dkt::attr(0, 22, 38), 0x1F);
        EXPECT_EQ(dkt::attr(0, 23, 58), 0x1F);  // "<@" and "ENTER>" highlighted
        EXPECT_EQ(dkt::attr(0, 23, 62), 0x1F);
        EXPECT_EQ(dkt::attr(0, 23, 65), 0x17);
        char line[64];
        // The row is built as the browser draws it: the term right-aligned in 23 cells, 12 blanks
        // and the count in 7, which makes 42 cells, columns 36 to 77. The bar is checked at both
        // ends.
        std::snprintf(line, sizeof line, "%23s            %7u", "T000", 1u);
        EXPECT_EQ(dkt::text(0, 7, 36, 42), line);
        EXPECT_EQ(dkt::attr(0, 7, 36), 0x70);
        EXPECT_EQ(dkt::attr(0, 7, 77), 0x70);
        EXPECT_EQ(dkt::attr(0, 8, 36), 0x30);
        EXPECT_EQ(TermOnRow(19), "T012");
        // Scroll bar: thumb at the top, a down arrow at the bottom, no up arrow.
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 7, 79, 1)[0]), 219);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 19, 79, 1)[0]), 31);
        EXPECT_EQ(dkt::attr(0, 19, 79), 0x34);
        EXPECT_EQ(dkt::cursor(0).row, 5);
        EXPECT_EQ(dkt::cursor(0).col, 36);
        EXPECT_FALSE(dkt::cursor(0).hidden());
    });
    s.ext(81).ext(81).check([] {
        // PgDn to the bottom row, then twelve steps: the page scrolled, both arrows shown.
        EXPECT_EQ(TermOnRow(19), "T024");
        EXPECT_EQ(HighlightedTermRow(), 19);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 7, 79, 1)[0]), 30);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 19, 79, 1)[0]), 31);
        // The thumb moves on the 11 rows between the arrows: for term 24 of 70, 24 * 11 / 70 is 3
        // in whole numbers, so it stands on row 7 + 3 + 1 = 11.
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 7 + 24 * 11 / 70 + 1, 79, 1)[0]), 219);
    });
    s.ext(79).check([] {
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 19, 79, 1)[0]), 219);  // last term: thumb at the bottom
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 7, 79, 1)[0]), 30);
    });
    s.esc();
    // A marker is put in the slot beforehand, so that the check after Esc can tell an untouched
    // slot from one that was cleared or rewritten.
    SearchSet[3].Term1 = "UNCHANGED";
    EXPECT_EQ(Browse(s), -1);
    EXPECT_EQ(SearchSet[3].Term1, "UNCHANGED");
    EXPECT_EQ(dkt::attr(0, 10, 50), 0x3F);
    EXPECT_EQ(dkt::text(0, 10, 34, 46), std::string(46, ' '));
    EXPECT_EQ(dkt::attr(0, 22, 50), 0x17);
    EXPECT_TRUE(dkt::cursor(0).hidden());
}

TEST_F(TermBrowserTest, TypingPositionsOnTheFirstMatchingTerm) {
    dkt::Script s;
    // One block of 13 terms: the page always shows them all.
    s.key('1').check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "1"); EXPECT_EQ(HighlightedTermRow(), 8); });
    // All 13 terms fit on the page, so the row follows from the place in the list: 19 is term 4 on
    // row 11, and its longer neighbour 190 comes after it.
    s.key('9').check([] {
        EXPECT_EQ(TermOnRow(HighlightedTermRow()), "19");
        EXPECT_EQ(TermOnRow(7), "0ABC");
        EXPECT_EQ(dkt::text(0, 5, 36, 2), "19");
        EXPECT_EQ(dkt::attr(0, 5, 37), 0x70);
        EXPECT_EQ(dkt::cursor(0).col, 38);
    });
    s.key(8).check([] {
        EXPECT_EQ(TermOnRow(HighlightedTermRow()), "1");
        EXPECT_EQ(dkt::text(0, 5, 37, 1), " ");
        EXPECT_EQ(dkt::attr(0, 5, 37), 0x30);
    });
    s.key(8).keys("ne").check([] {
        // Shown as typed, looked for in capitals; near the end the page ends with the last term.
        EXPECT_EQ(dkt::text(0, 5, 36, 2), "ne");
        EXPECT_EQ(TermOnRow(HighlightedTermRow()), "NEW YORK");
        EXPECT_EQ(HighlightedTermRow(), 17);
        EXPECT_EQ(TermOnRow(19), "ZETA");
    });
    s.ext(72).check([] {
        // A movement key discards the typed text.
        EXPECT_EQ(dkt::text(0, 5, 36, 19), std::string(19, ' '));
        EXPECT_EQ(dkt::cursor(0).col, 36);
        EXPECT_EQ(TermOnRow(HighlightedTermRow()), "B");
    });
    s.keys("ABCDEFGHIJKLMNOPQRST").check([] {
        EXPECT_EQ(dkt::text(0, 5, 36, 20), "ABCDEFGHIJKLMNOPQRS ");  // the twentieth is ignored
        EXPECT_EQ(dkt::cursor(0).col, 55);
    });
    s.esc();
    EXPECT_EQ(Browse(s, 1), -1);
}

TEST_F(TermBrowserTest, InvalidAndBeyondEntries) {
    dkt::Script s;
    // In a numeric index a letter is refused with a message and does not enter the field: the text
    // is still 19 afterwards.
    s.keys("19").key('x').check([] {
        EXPECT_EQ(dkt::text(0, 0, 32, 15), " INVALID ENTRY ");
        EXPECT_EQ(dkt::attr(0, 0, 32), 0xCF);
    });
    s.key(' ').check([] {
        EXPECT_EQ(dkt::text(0, 5, 36, 3), "19 ");
        EXPECT_EQ(TermOnRow(HighlightedTermRow()), "1980");
    });
    // Numbers are compared by value, and the bar goes to the first term at or above the entry. 199
    // is below every year, so 1980 stays; 1990.5 gives 1991.
    s.key('9').check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "1980"); });  // 199
    s.key('0').check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "1990"); });
    s.keys(".5").check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "1991"); });
    s.key(8).key(8).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "1990"); });
    // The field now reads 19900, which is above the last year. The bar goes to that last term and
    // the text is dropped, so Enter below accepts 1999.
    s.keys("0").check([] {
        EXPECT_EQ(dkt::text(0, 0, 26, 26), " ENTRY BEYOND VALID RANGE ");
    });
    s.key(' ').check([] {
        EXPECT_EQ(TermOnRow(HighlightedTermRow()), "1999");
        EXPECT_EQ(dkt::text(0, 5, 36, 19), std::string(19, ' '));
    });
    s.enter();
    EXPECT_EQ(Browse(s, 2, "", 0, 0), 0);
    EXPECT_EQ(SearchSet[0].Term1, "  1999");
    EXPECT_EQ(SearchSet[0].IndexType, '1');
    EXPECT_EQ(SearchSet[0].IndexName, "YEAR");
}

TEST_F(TermBrowserTest, TheFiveKindsOfSearchSet) {
    // count2 and addr2 belong to the second term. An adjacency fills both, a Tab range fills only
    // addr2, with the offset of its last term, and a relational set leaves both 0.
    struct Expect {
        const char* term1;
        const char* term2;
        int32_t count, count2, main, addr2;
        int search_type, adj;
    };
    struct Case {
        const char* what;
        std::function<void(dkt::Script&)> keys;
        Expect e;
    };
    // Ranges are stored in ascending order whichever end was picked first, while an adjacency
    // keeps the order of picking (T041 before T040). At or above and at or below become ranges
    // that end at T069 or start at T000. The relation pressed last holds, and Tab after a relation
    // opens no range: the set is built from the term typed next, T020.
    const Case cases[] = {
        {"single", [](dkt::Script& s) { s.keys("T030").enter(); },
         {"T030", "", Sum(30, 30), 0, Offset(30), 0, 2, 0}},
        {"range", [](dkt::Script& s) { s.keys("T010").key(9).keys("T020").enter(); },
         {"T010", "T020", Sum(10, 20), 0, Offset(10), Offset(20), 12, 0}},
        {"range chosen upward", [](dkt::Script& s) { s.keys("T020").key(9).keys("T010").enter(); },
         {"T010", "T020", Sum(10, 20), 0, Offset(10), Offset(20), 12, 0}},
        {"range across the window", [](dkt::Script& s) { s.keys("T003").key(9).keys("T066").enter(); },
         {"T003", "T066", Sum(3, 66), 0, Offset(3), Offset(66), 12, 0}},
        {"range to itself", [](dkt::Script& s) { s.keys("T015").key(9).enter(); },
         {"T015", "T015", Sum(15, 15), 0, Offset(15), Offset(15), 12, 0}},
        {"at or above", [](dkt::Script& s) { s.keys("T060").ext(52).enter(); },
         {"T060", "T069", Sum(60, 69), 0, Offset(60), 0, 12, 0}},
        {"at or above the last", [](dkt::Script& s) { s.ext(79).ext(52).enter(); },
         {"T069", "T069", Sum(69, 69), 0, Offset(69), 0, 12, 0}},
        {"at or below", [](dkt::Script& s) { s.keys("T005").ext(51).enter(); },
         {"T000", "T005", Sum(0, 5), 0, Offset(0), 0, 12, 0}},
        {"at or below the first", [](dkt::Script& s) { s.ext(51).enter(); },
         {"T000", "T000", Sum(0, 0), 0, Offset(0), 0, 12, 0}},
        {"above then below", [](dkt::Script& s) {
             s.keys("T007").ext(52).ext(51).check([] {
                 EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 5, 35, 1)[0]), 243);
                 EXPECT_EQ(dkt::attr(0, 5, 35), 0x34);
             }).enter(); },
         {"T000", "T007", Sum(0, 7), 0, Offset(0), 0, 12, 0}},
        {"at or above, then Tab", [](dkt::Script& s) { s.keys("T010").ext(52).key(9).keys("T020").enter(); },
         {"T020", "T069", Sum(20, 69), 0, Offset(20), 0, 12, 0}},
        {"relational cleared by Backspace", [](dkt::Script& s) { s.keys("T010").ext(52).key(8).enter(); },
         {"T010", "", Sum(10, 10), 0, Offset(10), 0, 2, 0}},
        {"adjacency", [](dkt::Script& s) { s.keys("T010").ext(28).keys("T040").enter().key('3'); },
         {"T010", "T040", Sum(10, 10), Sum(40, 40), Offset(10), Offset(40), 2, 3}},
        {"adjacency by Shift-Tab", [](dkt::Script& s) { s.keys("T041").ext(15).keys("T040").enter().enter(); },
         {"T041", "T040", Sum(41, 41), Sum(40, 40), Offset(41), Offset(40), 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dkt::Script s;
        c.keys(s);
        // ASSERT, because after a failed call slot 3 could still hold the set of the case before,
        // and the checks below would mislead.
        ASSERT_EQ(Browse(s), 2);
        const SearchSetData& set = SearchSet[3];
        EXPECT_EQ(set.IndexName, "NUMBERED");
        EXPECT_EQ(set.IndexNum, 0);
        EXPECT_EQ(set.DataFieldNum, 3);
        EXPECT_EQ(set.IndexType, '3');
        EXPECT_EQ(set.Logic, 2);
        EXPECT_EQ(set.Term1, c.e.term1);
        EXPECT_EQ(set.Term2, c.e.term2);
        EXPECT_EQ(set.Count, c.e.count);
        EXPECT_EQ(set.Count2, c.e.count2);
        EXPECT_EQ(set.MainAddr, c.e.main);
        EXPECT_EQ(set.Address2, c.e.addr2);
        EXPECT_EQ(set.SearchType, c.e.search_type);
        EXPECT_EQ(set.AdjDist, c.e.adj);
        EXPECT_TRUE(dkt::cursor(0).hidden());
    }
}

TEST_F(TermBrowserTest, SecondTermAndBackToTheFirst) {
    dkt::Script s;
    // Tab completes the first field from app to the whole term under the bar and opens a second
    // field at column 59, after TO in columns 55 to 58.
    s.keys("app").key(9).check([] {
        EXPECT_EQ(dkt::text(0, 5, 36, 19), "APPLE PIE          ");
        EXPECT_EQ(dkt::attr(0, 5, 50), 0x70);
        EXPECT_EQ(dkt::text(0, 5, 55, 4), " TO ");
        EXPECT_EQ(dkt::attr(0, 5, 59), 0x70);
        EXPECT_EQ(dkt::cursor(0).col, 59);
        EXPECT_EQ(dkt::text(0, 21, 34, 46), std::string(46, ' '));  // legend taken away
        EXPECT_EQ(dkt::text(0, 3, 36, 17), "ENTER SEARCH TERM");
        EXPECT_EQ(dkt::text(0, 3, 53, 10), std::string(10, ' '));
    });
    s.keys("ne").check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "NEW YORK"); });
    s.ext(15).key(9).ext(51).check([] {  // pair and relational keys are ignored now
        EXPECT_EQ(dkt::text(0, 5, 55, 4), " TO ");
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 5, 35, 1)[0]), ' ');
    });
    // Esc goes back one step and not out of the browser. The first field now holds APPLE, the
    // chosen term up to its first blank, not the app that was typed, so the cursor is at 36 + 5 =
    // 41.
    s.esc().check([] {
        EXPECT_EQ(dkt::text(0, 5, 55, 4), "    ");
        EXPECT_EQ(dkt::text(0, 5, 59, 19), std::string(19, ' '));
        EXPECT_EQ(dkt::attr(0, 5, 59), 0x30);
        EXPECT_EQ(dkt::cursor(0).col, 41);  // after "APPLE"
        EXPECT_EQ(dkt::attr(0, 5, 40), 0x70);
        EXPECT_EQ(dkt::attr(0, 5, 41), 0x30);
        EXPECT_EQ(TermOnRow(HighlightedTermRow()), "APPLE PIE");
        EXPECT_EQ(dkt::text(0, 21, 37, 43), "        SEARCH RELATIONAL OPERATORS        ");
    });
    s.key(8).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "APPLE PIE"); });  // "APPL"
    s.key(8).key(8).key(8).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "A"); });
    s.esc();
    SearchSet[3].Term1 = "KEPT";
    EXPECT_EQ(Browse(s, 1), -1);
    EXPECT_EQ(SearchSet[3].Term1, "KEPT");
}

TEST_F(TermBrowserTest, CancelledDistanceKeepsThePairOpen) {
    dkt::Script s;
    // Enter on the second term of an ADJ pair does not finish the set yet: the distance menu comes
    // up first, and its answer goes into AdjDist.
    s.keys("T010").ext(28).keys("T020").enter().check([] {
        EXPECT_EQ(dkt::text(0, 9, 1, 15), "SELECT DISTANCE");
        EXPECT_EQ(dkt::text(0, 11, 2, 12), "1 Word      ");
        EXPECT_EQ(dkt::attr(0, 11, 3), 0x70);  // the bar on the distance offered: 1
    });
    // Only the menu closes: both terms stay, so one more Enter asks for the distance again.
    s.esc().check([] {
        EXPECT_EQ(dkt::attr(0, 15, 5), 0x3F);
        EXPECT_EQ(dkt::text(0, 15, 0, 17), std::string(17, ' '));
        EXPECT_EQ(dkt::text(0, 22, 38, 5), "<Alt>");
        EXPECT_EQ(dkt::text(0, 5, 55, 4), " ADJ");
        EXPECT_EQ(dkt::text(0, 5, 59, 4), "T020");
    });
    s.enter().check([] { EXPECT_EQ(dkt::text(0, 9, 1, 15), "SELECT DISTANCE"); }).key('7');
    EXPECT_EQ(Browse(s), 2);
    EXPECT_EQ(SearchSet[3].AdjDist, 7);
    EXPECT_EQ(SearchSet[3].Term2, "T020");
}

TEST_F(TermBrowserTest, MovementAtTheEnds) {
    struct Case {
        const char* what;
        std::function<void(dkt::Script&)> keys;
        const char* current;
        int row;
    };
    // A page move first takes the bar to the edge of the window and only on the edge moves the
    // list, by 12 terms: T012, then T024. Typing T060 cannot put it on top, because the last page
    // starts at 70 - 13 = 57; from there PgDn reaches T069 and stays.
    const Case cases[] = {
        {"Up on term 0", [](dkt::Script& s) { s.ext(72); }, "T000", 7},
        {"Down", [](dkt::Script& s) { s.ext(80).ext(80); }, "T002", 9},
        {"PgDn to the bottom row", [](dkt::Script& s) { s.ext(81); }, "T012", 19},
        {"Ctrl-Down twice", [](dkt::Script& s) { s.ext(145).ext(145); }, "T024", 19},
        {"PgUp from the bottom row", [](dkt::Script& s) { s.ext(81).ext(81).ext(73); }, "T012", 7},
        {"PgUp on the top row", [](dkt::Script& s) { s.ext(81).ext(81).ext(73).ext(141); }, "T000", 7},
        {"PgDn near the end stops on the last", [](dkt::Script& s) { s.keys("T060").ext(81).ext(81); }, "T069", 19},
        {"Down on the last", [](dkt::Script& s) { s.ext(79).ext(80); }, "T069", 19},
        {"Home", [](dkt::Script& s) { s.keys("T044").ext(71); }, "T000", 7},
        {"Up from a located term scrolls", [](dkt::Script& s) { s.keys("T030").ext(72); }, "T029", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dkt::Script s;
        c.keys(s);
        const std::string current = c.current;
        const int row = c.row;
        // The check holds references to current and row, so the script has to be run within this
        // pass of the loop, as Browse does below.
        s.check([&] {
            EXPECT_EQ(HighlightedTermRow(), row);
            EXPECT_EQ(TermOnRow(row), current);
        });
        s.esc();
        EXPECT_EQ(Browse(s), -1);
    }
}

TEST_F(TermBrowserTest, StartsOnTheTermLastAcceptedOnTheSameIndex) {
    dkt::Script s;
    s.keys("T033").enter();                                                          // call 1
    s.check([] {                                                                     // call 2
        EXPECT_EQ(TermOnRow(HighlightedTermRow()), "T033");
        EXPECT_EQ(dkt::text(0, 5, 36, 19), std::string(19, ' '));
    }).enter();
    // T033 was accepted on index 0, so on index 1 the browser starts at the first term. Leaving
    // with Esc does not change the memory: call 4 finds T033 again. A start term that is passed
    // in, T051, goes before it.
    s.check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "0ABC"); }).esc();      // call 3
    s.check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "T033"); }).esc();      // call 4
    s.check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "T051"); }).esc();      // call 5
    auto& b = StartScreen(s);
    // All five calls are made inside one Drive, because StartScreen would wipe the remembered term
    // between them.
    Drive(b, [] {
        EXPECT_EQ(GetTerm(0, 0, "", 0), 0);
        EXPECT_EQ(GetTerm(1, 0, "", 1), 1);
        EXPECT_EQ(SearchSet[1].Term1, "T033");
        EXPECT_EQ(GetTerm(2, 1, "", 1), -1);
        EXPECT_EQ(GetTerm(2, 0, "", 1), -1);
        EXPECT_EQ(GetTerm(2, 0, "T051", 1), -1);
        return 0;
    });
}

TEST_F(TermBrowserTest, TheArrowCellsScrollAShortList) {
    // Five terms: no scroll bar, yet rows 7 and 19 of its column still give Up and Down.
    dkt::Script s;
    s.click(19, 79).click(19, 79).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "CC"); });
    s.click(7, 79).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "BB"); });
    s.click(12, 79).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "BB"); });  // no thumb: nothing
    s.enter();
    Browse(s, 3, "", 3, 2, true);
    EXPECT_EQ(SearchSet[3].Term1, "BB");
}

TEST_F(TermBrowserTest, MouseInTheTermList) {
    dkt::Script s;
    s.click(10, 50).check([] { EXPECT_EQ(HighlightedTermRow(), 10); });
    s.click(19, 79).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "T004"); });   // Down arrow
    s.click(7, 79).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "T003"); });    // Up arrow
    // Below the thumb means PgDn, which from row 10 goes to the bottom row, T012. This becomes the
    // first term of the pair opened next, and the page starts at it after the return.
    s.click(15, 79).check([] { EXPECT_EQ(HighlightedTermRow(), 19); });                 // below the thumb
    s.click(22, 60).check([] { EXPECT_EQ(dkt::text(0, 5, 55, 4), " TO "); });            // the Tab area
    s.right_click(12, 40).check([] { EXPECT_EQ(dkt::text(0, 5, 55, 4), "    "); });      // Esc: back
    s.click(12, 40).check([] { EXPECT_EQ(TermOnRow(12), TermOnRow(HighlightedTermRow())); });
    s.mouse(12, 40, 1);  // the second click on the same cell within 1.5 s accepts
    EXPECT_EQ(Browse(s, 0, "", 3, 2, true), 2);
    EXPECT_EQ(SearchSet[3].Term1, "T017");  // Esc went back to T012 on the top row
    EXPECT_EQ(RunMemory().term_line, 12);
    EXPECT_EQ(RunMemory().term_elem, 40);
}

TEST_F(TermBrowserTest, MouseDoubleClickTimingAndHeldButtons) {
    dkt::Script s;
    // A slow second click only restarts the timer; holding the button on a new row selects
    // it and accepts it at the next poll.
    s.click(9, 40).wait(1600).click(9, 40).check([] { EXPECT_EQ(HighlightedTermRow(), 9); });
    s.click(8, 45).check([] { EXPECT_EQ(HighlightedTermRow(), 8); });
    // A click under a short list goes to its last term, EE on row 11. The index list differs:
    // there an empty row does nothing.
    s.click(18, 70).check([] { EXPECT_EQ(HighlightedTermRow(), 11); });  // below the last term
    s.esc();
    EXPECT_EQ(Browse(s, 3, "", 3, 2, true), -1);

    // Two reports with the button down and no release between them: the first selects T004 on row
    // 11, the second accepts it.
    dkt::Script held;
    held.mouse(11, 40, 1).mouse(11, 40, 1);
    EXPECT_EQ(Browse(held, 0, "", 3, 2, true), 2);
    EXPECT_EQ(SearchSet[3].Term1, "T004");
}

TEST_F(TermBrowserTest, AButtonHeldWhenTheBrowserOpensDoesNothing) {
    dkt::Script s;
    // The button counts only after it has been released once; the press that follows selects as
    // usual.
    s.idle(3).mouse(10, 50, 0).check([] { EXPECT_EQ(HighlightedTermRow(), 7); });
    s.mouse(10, 50, 1).mouse(10, 50, 0).check([] { EXPECT_EQ(HighlightedTermRow(), 10); }).esc();
    auto& b = StartScreen(s, true);
    // This must come after StartScreen, which itself reports all buttons as released.
    plat::mouse().feed(10, 50, 1);  // still held from the screen before
    EXPECT_EQ(Drive(b, [] { return GetTerm(3, 0, "", 2); }), -1);
}

TEST_F(TermBrowserTest, ADamagedIndexIsReportedAndTheBrowserCloses) {
    // The descriptor is changed after the files are opened, so the browser itself has to notice
    // blocks of 9 terms, fewer than its 13 rows.
    Index[0].LV2TopBlkSize = 9;
    dkt::Script s;
    s.check([] {
        EXPECT_NE(dkt::row_text(0, 0).find("INDEX NUMBERED: TERM BLOCKS OF FEWER THAN 13 TERMS"), std::string::npos);
        EXPECT_EQ(dkt::attr(0, 0, 40), 0xCF);
    }).key(' ');
    auto& b = StartScreen(s);
    // The message covers row 0, so a title is put there to show that the row is restored. It is
    // drawn after StartScreen, which sets the screen mode.
    SHOWSTR(0, 0, 0, 0x1F, "TITLE LINE");
    // The result is the same -1 as for Esc, so a caller cannot tell the two apart by it.
    EXPECT_EQ(Drive(b, [] { return GetTerm(3, 0, "", 2); }), -1);
    EXPECT_EQ(dkt::text(0, 0, 0, 10), "TITLE LINE");
    EXPECT_EQ(dkt::attr(0, 8, 40), 0x3F);
}

// Typed letters become code page 437 capitals as the builder makes its terms: "café" finds
// "CAFÉ", "élan" finds "ÉLAN".
class AccentedTermTest : public GetsTest {
protected:
    void SetUp() override {
        GetsTest::SetUp();
        IndexLayout words;
        // The terms ascend by byte value, so CAFE comes before the form with 0x90. The last
        // literal is in two parts because B and E are hex digits and would be read as part of the
        // escape.
        words.terms = {"CAFE", "CAF\x90", "CAF\x90 NOIR", "\x90LAN", "\x9A" "BER"};
        db.add(words);
        db.open(dir);
    }
};

TEST_F(AccentedTermTest, TypedAccentedLettersFindTheirCapitals) {
    dkt::Script s;
    // The bar must pass CAFE and stop on the accented form, so the accent counts in the
    // comparison: 0x82 becomes 0x90 and not a plain E.
    s.keys("caf").key(0x82).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "CAF\x90"); });
    s.key(8).key(8).key(8).key(8).key(0x82).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "\x90LAN"); });
    s.key(8).key(0x81).check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "\x9A" "BER"); });
    s.esc();
    auto& b = StartScreen(std::move(s), false);
    EXPECT_EQ(Drive(b, [&] { return GetTerm(3, 0, "", 2); }), -1);
}

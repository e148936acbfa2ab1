// The query editor: highlight, re-entry, insertion above, deletion, limits, mouse.
#include "gets/gets_internal.h"
#include "gets_fixture.h"

using namespace dk;
using namespace getstest;

namespace {

// Drives EditQuery with scripted keys and mouse events over sets written straight into the global
// SearchSet array. Query prepares the sets, a script records input and checks, and Edit plays it
// on a started screen until the editor returns. Checks inside a script see the screen while the
// editor is open, and those after Edit see the sets it left behind. Both kinds matter, since
// several cases test that a cancelled step changes nothing.
class EditorTest : public GetsTest {
protected:
    void SetUp() override {
        GetsTest::SetUp();
        // AUTHOR is added last, and ReenteringASet depends on that when it expects the last index
        // to be highlighted. The terms start with T or A, so a term also tells which index it came
        // from.
        for (const char* name : {"TITLE", "AUTHOR"}) {
            IndexLayout s;
            s.name = name;
            s.terms = NumberedTerms(name[0] == 'T' ? "T" : "A", 30, 2);
            db.add(s);
        }
        db.open(dir);
    }
    // Fills sets T10, T11 and so on with counts 1, 2 and so on. The first has operator 0 and the
    // following ones cycle: set 1 gets 2, set 2 gets 3, set 3 gets 1. Entries beyond n keep their
    // old contents, and only NumSets marks them as unused.
    void Query(int n) {
        for (int i = 0; i < n; ++i) {
            SearchSetData& s = SearchSet[static_cast<size_t>(i)];
            s = SearchSetData{};
            s.IndexName = "TITLE";
            s.Term1 = "T" + std::to_string(10 + i);
            s.Count = i + 1;
            s.Logic = static_cast<int16_t>(i == 0 ? 0 : 1 + i % 3);
            s.SearchType = s.Logic;
        }
        NumSets = static_cast<int16_t>(n);
    }
    // The script must itself bring the editor to an end, by Esc, the right button or deleting the
    // last remaining set.
    void Edit(dkt::Script s, bool mouse = false) {
        auto& b = StartScreen(std::move(s), mouse);
        Drive(b, [] {
            EditQuery();
            return 0;
        });
    }
};

// Finds the highlighted row by its colour and turns it into a set index. Sets are drawn from row
// 5, and the 14 rows searched match the limit of 14 sets. The result is -1 when no row is
// highlighted.
int HighlightedSet() {
    for (int r = 5; r < 19; ++r)
        if (dkt::attr(0, r, 10) == 0x70) return r - 5;
    return -1;
}
std::string SetTerm(int i) { return Trim(dkt::text(0, 5 + i, 23, 20)); }
std::string SetOp(int i) { return dkt::text(0, 5 + i, 2, 3); }

}  // namespace

TEST_F(EditorTest, LayoutAndHighlight) {
    Query(3);
    // A leftover operator on the first set: it must not be shown, and it must be 0 once the editor
    // has returned.
    SearchSet[0].Logic = 2;
    dkt::Script s;
    s.check([] {
        // The screen holds code page 437 characters: \xB3 is the vertical line, \x18 and \x19 are
        // the up and down arrows.
        EXPECT_EQ(dkt::text(0, 21, 0, 59), "<F1>    Help    \xB3   SCROLL KEYS  \xB3      SEARCH SET EDITING ");
        EXPECT_EQ(dkt::text(0, 22, 0, 62), std::string(16, ' ') + "\xB3   \x18       \x19    \xB3 <ENTER>  Edit hilighted Set");
        EXPECT_EQ(dkt::text(0, 23, 0, 70), "<Esc> Exit Edit \xB3" + std::string(16, ' ') + "\xB3 <INS>    Insert above hilighted Set");
        EXPECT_EQ(dkt::text(0, 24, 0, 64), std::string(16, ' ') + "\xB3" + std::string(16, ' ') + "\xB3 <DEL>    Delete hilighted Set");
        EXPECT_EQ(dkt::attr(0, 21, 0), 0x4F);
        EXPECT_EQ(dkt::attr(0, 21, 6), 0x47);
        EXPECT_EQ(dkt::attr(0, 22, 20), 0x4F);
        EXPECT_EQ(dkt::attr(0, 22, 35), 0x4F);
        EXPECT_EQ(dkt::attr(0, 22, 43), 0x47);
        EXPECT_EQ(dkt::text(0, 3, 0, 6), "  OP  ");
        EXPECT_EQ(HighlightedSet(), 0);
        EXPECT_EQ(SetOp(0), "   ");  // the first set shows no operator
        EXPECT_EQ(SetTerm(1), "T11");
        EXPECT_TRUE(dkt::cursor(0).hidden());
    });
    // The highlight stops at both ends. Up on the first set stays there, and three downs over
    // three sets end on index 2.
    s.ext(72).ext(80).ext(80).ext(80).check([] { EXPECT_EQ(HighlightedSet(), 2); });
    s.ext(72).check([] { EXPECT_EQ(HighlightedSet(), 1); });
    s.key('x').ext(75).esc();  // other keys are ignored
    Edit(s);
    EXPECT_EQ(SearchSet[0].Logic, 0);
    EXPECT_EQ(NumSets, 3);
    EXPECT_EQ(dkt::attr(0, 10, 10), 0x3F);
}

TEST_F(EditorTest, Deleting) {
    struct Case {
        const char* what;
        int sets;
        std::function<void(dkt::Script&)> keys;
        int left;
        std::vector<std::string> terms;
    };
    // Deleting the last row moves the highlight up to the new last set, while deleting the first
    // leaves it on row 0, now holding T11. Scripts that delete all the sets have no Esc, because
    // the editor leaves by itself when none remain.
    const Case cases[] = {
        {"the only set leaves at once", 1, [](dkt::Script& s) { s.ext(83); }, 0, {}},
        {"the last of several", 3, [](dkt::Script& s) {
             s.ext(80).ext(80).ext(83).check([] { EXPECT_EQ(HighlightedSet(), 1); }).esc(); },
         2, {"T10", "T11"}},
        {"the first", 3, [](dkt::Script& s) {
             s.ext(83).check([] { EXPECT_EQ(SetOp(0), "   "); EXPECT_EQ(HighlightedSet(), 0); }).esc(); },
         2, {"T11", "T12"}},
        {"all of them", 3, [](dkt::Script& s) { s.ext(83).ext(83).ext(83); }, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Query(c.sets);
        dkt::Script s;
        c.keys(s);
        Edit(s);
        ASSERT_EQ(NumSets, c.left);
        for (size_t i = 0; i < c.terms.size(); ++i) EXPECT_EQ(SearchSet[i].Term1, c.terms[i]);
        // T11 had operator 2 from Query. Once it is the first set, that operator must be cleared.
        if (c.left > 0) {
            EXPECT_EQ(SearchSet[0].Logic, 0);
        }
    }
}

TEST_F(EditorTest, InsertingAboveTheFirstSet) {
    Query(2);
    dkt::Script s;
    s.ext(82).check([] { EXPECT_EQ(dkt::text(0, 3, 1, 14), " SELECT LOGIC "); });  // an operator is asked
    s.key('o').enter().keys("T05").enter();
    s.check([] {
        EXPECT_EQ(SetTerm(0), "T05");
        EXPECT_EQ(SetOp(0), "   ");
        EXPECT_EQ(SetOp(1), "   ");  // the former first set, still Logic 0
        EXPECT_EQ(HighlightedSet(), 0);
    }).esc();
    Edit(s);
    // The new set takes index 0 and the old ones each move down by one, with nothing overwritten.
    ASSERT_EQ(NumSets, 3);
    EXPECT_EQ(SearchSet[0].Term1, "T05");
    EXPECT_EQ(SearchSet[1].Term1, "T10");
    EXPECT_EQ(SearchSet[1].Logic, 0);
    EXPECT_EQ(SearchSet[2].Term1, "T11");
}

TEST_F(EditorTest, InsertLimitsAndCancel) {
    Query(13);
    dkt::Script s;
    // One down first, so T29 goes in above T11 at index 1. The key a picks the operator stored as
    // 1. That makes 14 sets, and the next insertion gets the message instead of the menu.
    s.ext(80).ext(82).key('a').enter().keys("T29").enter();  // 13 sets: insertion succeeds
    s.ext(82).check([] { EXPECT_EQ(dkt::text(0, 0, 28, 22), " TOO MANY SEARCH SETS "); }).key(' ');
    s.ext(82).esc();  // 14 sets... refused above; this one is refused too
    s.key(' ').esc();
    Edit(s);
    ASSERT_EQ(NumSets, 14);
    EXPECT_EQ(SearchSet[1].Term1, "T29");
    EXPECT_EQ(SearchSet[1].Logic, 1);
    EXPECT_EQ(SearchSet[2].Term1, "T11");

    // Starts again with two sets, since an insertion refused for lack of room would never reach
    // the menu that this part cancels.
    Query(2);
    dkt::Script cancel;
    cancel.ext(82).esc().check([] { EXPECT_EQ(HighlightedSet(), 0); }).esc();  // cancelled insertion
    Edit(cancel);
    EXPECT_EQ(NumSets, 2);
    EXPECT_EQ(SearchSet[0].Term1, "T10");
}

TEST_F(EditorTest, ReenteringASet) {
    Query(3);
    SearchSet[1].IndexName = "GONE";
    SearchSet[1].Term1 = "A05";
    dkt::Script s;
    s.ext(80).enter().check([] {
        // The index no longer exists: the list opens on the last index; the logic menu
        // starts on the set's operator.
        EXPECT_EQ(dkt::attr(0, 6, 3), 0x70);
        EXPECT_EQ(dkt::text(0, 6, 2, 2), "Or");
    });
    s.enter().check([] { EXPECT_EQ(Trim(dkt::text(0, 8, 19, 12)), "AUTHOR"); EXPECT_EQ(dkt::attr(0, 8, 19), 0x70); });
    // The set's old term is still looked up in the newly chosen index, so the browser opens on
    // A05. Typing A07 then moves it.
    s.enter().check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "A05"); }).keys("A07").enter();
    s.check([] { EXPECT_EQ(SetTerm(1), "A07"); EXPECT_EQ(HighlightedSet(), 1); });
    // Three Enters accept the old operator and index and open the term browser. Three Escs go back
    // through the same levels to the editor.
    s.ext(80).enter().enter().enter().check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "T12"); }).esc().esc().esc();
    s.check([] { EXPECT_EQ(SetTerm(2), "T12"); }).esc();  // a cancelled re-entry changes nothing
    Edit(s);
    EXPECT_EQ(SearchSet[1].IndexName, "AUTHOR");
    EXPECT_EQ(SearchSet[1].Term1, "A07");
    // Still the operator Query gave it, because Enter accepted the menu's starting choice.
    EXPECT_EQ(SearchSet[1].Logic, 2);
    EXPECT_EQ(SearchSet[2].Term1, "T12");
    EXPECT_EQ(SearchSet[2].Count, 3);
}

TEST_F(EditorTest, Mouse) {
    Query(4);
    dkt::Script s;
    // Row 7 is set 7 - 5 = 2. With four sets the last one is on row 8, so the click on row 12 hits
    // nothing.
    s.click(7, 30).check([] { EXPECT_EQ(HighlightedSet(), 2); });
    s.click(12, 30).check([] { EXPECT_EQ(HighlightedSet(), 2); });  // not a set row
    // Deletes T12 at index 2, so T13 moves up into its place. If holding the button repeated the
    // key, T13 would be gone as well.
    s.mouse(24, 36, 1).idle(3).mouse(24, 36, 0).check([] {        // Del, held: once
        EXPECT_EQ(SearchSet[2].Term1, "T13");
    });
    s.click(22, 38).check([] { EXPECT_EQ(dkt::text(0, 3, 1, 14), " SELECT LOGIC "); }).esc();  // Enter area
    s.click(6, 30).click(6, 30).check([] {  // a second press on the same row re-enters it
        EXPECT_EQ(dkt::text(0, 3, 1, 14), " SELECT LOGIC ");
    }).esc();
    s.mouse(0, 0, 2);  // the right button leaves
    Edit(s, true);
    EXPECT_EQ(NumSets, 3);
    // The screen row of the last highlighted set is kept after the editor closes: set 1 is on row
    // 5 + 1 = 6.
    EXPECT_EQ(RunMemory().edit_line, 6);
}

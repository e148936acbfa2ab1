// The main screen, the main menu loop and the query panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.h"
#include "main/main.h"
#include "platform/dosfs.h"
#include "utils/utils.h"

using namespace dk;

namespace {

// Plays scripted keys and mouse reports through the whole program and looks at the text screen
// between them. A script is a queue: its checks run inside run_program, once the steps before them
// have been taken, so they are also the place to set query variables when the menu is up. The
// fixture gives a test its own temporary directory with a configuration for DB, and a script has
// to end by choosing Quit. Screen positions are page, row and column, counted from 0.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override { dkt::write_cfg(dir, "DB", dkt::CfgContents{}); }
    dkt::RunResult run(dkt::Script s, bool mouse = false) {
        return dkt::run_program({"DB", dkt::drive_arg(dir)}, std::move(s), mouse);
    }
    dkt::TempDir dir;
};

// The option drawn selected: its label in Color10 with the hot letter in Color11.
int selected_option() {
    // Each column is the blank just before a label, which takes the bar's plain 0x47. The label's
    // first letter would not do, since the hot letter is 0x4F. Add starts in column 2, so its
    // blank is column 1.
    const int cols[] = {1, 6, 14, 23, 30, 36, 45};
    for (int i = 0; i < 7; ++i)
        if (dkt::attr(0, 22, cols[i]) == 0x47) return i;
    return -1;
}

// Logic joins a set to the one before it: 0 for the first set, 1 is drawn as AND and 2 as OR.
// SearchType is not set here.
SearchSetData make_set(const char* index, char type, const char* t1, const char* t2, int count,
                       int logic, int adj) {
    SearchSetData s;
    s.IndexName = index;
    s.IndexType = type;
    s.Term1 = t1;
    s.Term2 = t2;
    s.Count = count;
    s.Logic = static_cast<int16_t>(logic);
    s.AdjDist = static_cast<int16_t>(adj);
    return s;
}

}  // namespace

TEST_F(MainMenuTest, MainScreenLayoutAndQuit) {
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 0, 2, 73), QK_Header);
        EXPECT_EQ(dkt::attr(0, 0, 2), 0x1F);
        // The title is centred: (80 - 13) / 2 gives 33 blanks before its 13 characters.
        EXPECT_EQ(dkt::trimmed_row(0, 1), std::string(33, ' ') + "TEST DATABASE");
        EXPECT_EQ(dkt::text(0, 3, 0, 80),
                  "  OP    INDEX          SEARCH TERM                                     COUNT    ");
        // The cast matters where char is signed: 0xC9 would read as -55 and not match 201. The
        // codes are double-line frame pieces of code page 437.
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 4, 0, 1)[0]), 0xC9);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 4, 6, 1)[0]), 0xCB);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 19, 69, 1)[0]), 0xCA);
        EXPECT_EQ(dkt::text(0, 5, 28, 29), " No current query conditions ");
        EXPECT_EQ(dkt::text(0, 22, 0, 52),
                  "  Add  Search  Display  Clear  Edit  SetFile  Quit  ");
        EXPECT_EQ(dkt::attr(0, 22, 2), 0x4F);  // selected Add, hot letter
        EXPECT_EQ(dkt::attr(0, 22, 3), 0x47);
        EXPECT_EQ(dkt::attr(0, 22, 7), 0x1C);  // hot letter S of Search
        EXPECT_EQ(dkt::text(0, 23, 5, 32), " Add a set to the current query ");
        EXPECT_EQ(dkt::text(0, 22, 70, 9), "<F1> Help");
        // The key name takes columns 70 to 73 in 0x1F; column 75 is the H of Help, in 0x17.
        EXPECT_EQ(dkt::attr(0, 22, 70), 0x1F);
        EXPECT_EQ(dkt::attr(0, 22, 75), 0x17);
        // 0x1B and 0x1A are the left and right arrows of code page 437.
        EXPECT_EQ(dkt::text(0, 23, 62, 18), "\x1B,\x1A Select Choice ");
        EXPECT_EQ(dkt::text(0, 24, 57, 22), "<ENTER> Execute Choice");
        EXPECT_TRUE(dkt::cursor(0).hidden());
    });
    s.key('q');
    std::filesystem::path p = dir.path();
    // Both files are there before the program starts, so their absence afterwards shows that the
    // run removed them.
    dir.write("leftside.gbg", "x");
    dir.write("riteside.gbg", "x");
    const auto r = run(s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dkt::trimmed_row(0, 0), "");
    EXPECT_EQ(dkt::attr(0, 12, 40), 0x07);
    EXPECT_FALSE(dkt::cursor(0).hidden());
    EXPECT_FALSE(std::filesystem::exists(p / "leftside.gbg"));
    EXPECT_FALSE(std::filesystem::exists(p / "riteside.gbg"));
}

TEST_F(MainMenuTest, ArrowsWrapAndMouseMotionDoesNot) {
    dkt::Script s;
    // 75 and 77 are the extended key codes of Left and Right. Left from Add (0) wraps to Quit (6),
    // and Right wraps back to 0.
    s.ext(75).check([] { EXPECT_EQ(selected_option(), 6); });
    s.ext(77).check([] { EXPECT_EQ(selected_option(), 0); });
    s.ext(77).ext(77).check([] {
        EXPECT_EQ(selected_option(), 2);
        EXPECT_EQ(dkt::text(0, 23, 5, 26), " Display the current hits ");
    });
    s.ext(75).ext(75).check([] { EXPECT_EQ(selected_option(), 0); });
    // Moving the mouse left while Add is selected does nothing; right moves on.
    s.mouse(12, 40, 0).mouse(12, 36, 0).check([] { EXPECT_EQ(selected_option(), 0); });
    s.mouse(12, 44, 0).check([] { EXPECT_EQ(selected_option(), 1); });
    s.key('Q');
    EXPECT_EQ(run(s, true).status, 0);
}

TEST_F(MainMenuTest, ThePointerSelectsTheOptionUnderItAndAClickRunsIt) {
    dkt::Script s;
    // The first report puts the pointer away from the menu row, so that the next one is a move
    // onto Search.
    s.mouse(12, 40, 0).mouse(22, 8, 0).check([] { EXPECT_EQ(selected_option(), 1); });  // Search
    s.mouse(22, 16, 0).check([] { EXPECT_EQ(selected_option(), 2); });                 // Display
    s.mouse(22, 38, 0).check([] { EXPECT_EQ(selected_option(), 5); });                 // SetFile
    s.mouse(22, 2, 0).check([] { EXPECT_EQ(selected_option(), 0); });                  // back to Add
    // An option owns the blank on either side of its label: Add covers columns 1 to 5 and Search
    // begins at 6, so a move of one cell changes the choice.
    s.mouse(22, 5, 0).mouse(22, 6, 0).check([] { EXPECT_EQ(selected_option(), 1); });  // one cell on
    s.mouse(22, 60, 0).check([] { EXPECT_EQ(selected_option(), 1); });  // past the labels: nothing
    s.mouse(22, 5, 0).check([] { EXPECT_EQ(selected_option(), 0); });
    s.tap(22, 47);  // a click on Quit runs Quit, not the option next to Add
    EXPECT_EQ(run(s, true).status, 0);

    dkt::Script first;  // the very first report is a click on Quit
    first.tap(22, 46);
    EXPECT_EQ(run(first, true).status, 0);

    dkt::Script held;  // a press in a report of its own: Quit runs on the press
    held.mouse(22, 3, 0).mouse(22, 48, 1);
    EXPECT_EQ(run(held, true).status, 0);
}

TEST_F(MainMenuTest, ATapChoosesAFileMenuOption) {
    dkt::Script s;
    // Column 20 is inside the Save line, which spans columns 12 to 38 of row 22; the tap runs it
    // with no Enter.
    s.key('f').tap(22, 20).idle().check([] {
        EXPECT_EQ(dkt::text(0, 0, 27, 24), " NO QUERY SPECIFIED YET ");  // Save without sets
    }).key(' ');
    s.key('q');
    run(s, true);
}

TEST_F(MainMenuTest, MessagesOfTheChoicesWithoutAQuery) {
    dkt::Script s;
    s.key('s').check([] {
        EXPECT_EQ(dkt::text(0, 0, 27, 24), " NO QUERY SPECIFIED YET ");
        // 0xCF is 0x4F with the blink bit, 0x80, added.
        EXPECT_EQ(dkt::attr(0, 0, 27), 0xCF);
        EXPECT_EQ(dkt::text(0, 1, 17, 10), " Strike an");
    }).key(' ');
    // A refused Search puts the selection back on Add.
    s.check([] { EXPECT_EQ(selected_option(), 0); });
    s.key('d').check([] { EXPECT_EQ(dkt::text(0, 0, 27, 25), " NO RECORDS SELECTED YET "); }).key(' ');
    s.key('e').check([] { EXPECT_EQ(dkt::text(0, 0, 27, 24), " NO QUERY SPECIFIED YET "); }).key(' ');
    s.check([] { EXPECT_EQ(dkt::text(0, 0, 2, 73), QK_Header); });
    s.key('q');
    const auto r = run(s);
    // One beep for each of the three refusals.
    EXPECT_EQ(r.beeps, 3);
}

TEST_F(MainMenuTest, AddWithFourteenSetsRefuses) {
    dkt::Script s;
    s.check([] {
        NumSets = 14;
        for (int i = 0; i < 14; ++i) SearchSet[static_cast<size_t>(i)] = make_set("TITLE", '3', "A", "", 1, i ? 1 : 0, 0);
    });
    s.key('c');  // redraw first: Clear is harmless with no hits... but empties the query
    s.check([] {
        // Clear put NumSets to 0, so the count has to be raised again before Add is tried.
        NumSets = 14;
    });
    s.key('a').check([] {
        EXPECT_EQ(dkt::text(0, 0, 28, 22), " TOO MANY SEARCH SETS ");
        EXPECT_EQ(dkt::attr(0, 0, 28), 0xCF);
        EXPECT_EQ(dkt::text(0, 1, 17, 8), " Strike ");
    }).key(' ').check([] {
        EXPECT_EQ(dkt::text(0, 0, 2, 73), QK_Header);
        EXPECT_EQ(selected_option(), 0);
        EXPECT_EQ(NumSets, 14);
    });
    s.key('q');
    run(s);
}

TEST_F(MainMenuTest, QueryPanelLines) {
    dkt::Script s;
    s.check([] {
        // The four sets cover a single term, a range, an ADJ pair and a term of index type '2'.
        SearchSet[0] = make_set("TITLE", '3', "ABC", "", 12, 0, 0);
        SearchSet[1] = make_set("YEAR", '1', "  1990", "  1994", 345, 1, 0);
        SearchSet[2] = make_set("WORDS", '3', "RANDOM", "ACCESS", 7, 2, 3);
        SearchSet[3] = make_set("ACATEGORYNAMEXX", '2', "XYABC", "", 1234567, 3, 0);
        NumSets = 4;
    });
    s.key('c').key('q');  // Clear redraws with an empty query; check before it instead
    // Takes out the two keys just queued and keeps the setup check. This script is not run itself:
    // it holds the check labelled panel, which the loop further down copies into t.
    s.steps.erase(s.steps.begin() + 1, s.steps.end());
    s.ext(77).check([] {
        EXPECT_EQ(dkt::text(0, 5, 2, 3), "   ");
        EXPECT_EQ(dkt::text(0, 5, 8, 5), "TITLE");
        EXPECT_EQ(dkt::text(0, 5, 23, 3), "ABC");
        // The count is right-aligned in seven cells: 12 gets five blanks before it, and 1234567
        // fills them.
        EXPECT_EQ(dkt::text(0, 5, 71, 7), "     12");
        EXPECT_EQ(dkt::attr(0, 5, 23), 0x30);
        EXPECT_EQ(dkt::text(0, 6, 2, 3), "AND");
        EXPECT_EQ(dkt::text(0, 6, 23, 4), "1990");
        // The joining word ends in column 46 in either form, TO filling 43 to 46 and ADJ 42 to 46,
        // so the second term starts at 47.
        EXPECT_EQ(dkt::text(0, 6, 43, 4), " TO ");
        EXPECT_EQ(dkt::text(0, 6, 47, 4), "1994");
        EXPECT_EQ(dkt::text(0, 7, 2, 3), "OR ");
        EXPECT_EQ(dkt::text(0, 7, 42, 5), " ADJ ");
        EXPECT_EQ(dkt::text(0, 7, 47, 6), "ACCESS");
        EXPECT_EQ(dkt::text(0, 8, 8, 13), "ACATEGORYNAM ");  // 12 characters of the name
        // For index type '2' the first two characters of the term are not shown: XYABC appears as
        // ABC.
        EXPECT_EQ(dkt::text(0, 8, 23, 4), "ABC ");
        EXPECT_EQ(dkt::text(0, 8, 71, 7), "1234567");
    }, "panel");
    s.key('q');
    // The panel is drawn at the start of a turn of the main loop: make one turn happen
    // after the sets are set by running Clear's neighbour Display (no hits: message 4).
    dkt::Script t;
    t.check([] {
        SearchSet[0] = make_set("TITLE", '3', "ABC", "", 12, 0, 0);
        SearchSet[1] = make_set("YEAR", '1', "  1990", "  1994", 345, 1, 0);
        SearchSet[2] = make_set("WORDS", '3', "RANDOM", "ACCESS", 7, 2, 3);
        SearchSet[3] = make_set("ACATEGORYNAMEXX", '2', "XYABC", "", 1234567, 3, 0);
        NumSets = 4;
    });
    t.key('d').key(' ');
    // The label picks the panel check out of s, so that it runs after the redraw that follows
    // Display's message.
    for (auto& step : s.steps)
        if (step.kind == plat::ScriptStep::Kind::Check && step.label == "panel") t.steps.push_back(step);
    t.check([] {
        EXPECT_EQ(dkt::text(0, 20, 65, 7), "HITS:  ");
        // The sets were put in by hand and no search was run, so the count is 0, right-aligned to
        // the last column.
        EXPECT_EQ(dkt::text(0, 20, 72, 8), "       0");
        EXPECT_EQ(dkt::attr(0, 20, 79), 0x30);
    });
    t.key('c').check([] {
        EXPECT_EQ(NumSets, 0);
        EXPECT_EQ(dkt::text(0, 5, 28, 29), " No current query conditions ");
    });
    t.key('q');
    run(t);
}

TEST_F(MainMenuTest, FileMenuSaveWithoutSetsEscAndHelpClick) {
    dkt::Script s;
    s.key('f').check([] {
        EXPECT_EQ(dkt::text(0, 22, 12, 27), "Save a search set to a file");
        EXPECT_EQ(dkt::attr(0, 22, 13), 0x70);
    }).key('s').check([] { EXPECT_EQ(dkt::text(0, 0, 27, 24), " NO QUERY SPECIFIED YET "); }).key(' ');
    // Unlike a refused Search, a refused Save leaves the selection where it was, on SetFile.
    s.check([] { EXPECT_EQ(selected_option(), 5); });
    // Column 71 is within the <F1> Help label. Help is shown on page 1, and Esc closes help but
    // not the file menu.
    s.key('f').mouse(22, 71, 1).check([] { EXPECT_EQ(dkt::displayed_page(), 1); }).esc();
    // This report has no button down, which ends the press made above. The right click then leaves
    // the menu, although it lands on the Load line.
    s.mouse(22, 71, 0).check([] {
        EXPECT_EQ(dkt::text(0, 23, 12, 29), "Load a search set from a file");  // the menu again
    }).right_click(23, 12).check([] { EXPECT_EQ(selected_option(), 5); });
    s.key('q');
    run(s, true);
}

TEST_F(MainMenuTest, EnterRunsTheHighlightedOptionAndLeftClickIsEnter) {
    dkt::Script s;
    s.ext(75).enter();
    EXPECT_EQ(run(s).status, 0);
    dkt::Script m;
    // The press is on row 12, away from the labels, so it counts as Enter on the selected Quit.
    m.ext(75).mouse(12, 40, 1);
    EXPECT_EQ(run(m, true).status, 0);
}

// Another program searching in the same directory holds its hit files: Search says so and
// runs nothing, and Quit leaves that program's files alone.
TEST_F(MainMenuTest, ASecondProgramInTheDirectoryIsToldAtSearch) {
    // The lock belongs to the test and has to outlive the run, so that the program finds the
    // directory taken.
    plat::DirectoryLock other;
    ASSERT_TRUE(other.hold(dir.path().string()));
    dir.write("leftside.gbg", "its result");
    dkt::Script s;
    s.check([] {
         // One set is needed to get past the refusal for an empty query.
         SearchSet[0] = make_set("TITLE", '3', "ABC", "", 0, 0, 0);
         NumSets = 1;
     })
        .key('s')
        .check([] {
            EXPECT_NE(dkt::row_text(0, 0).find("ANOTHER PROGRAM IS SEARCHING IN THIS DIRECTORY"), std::string::npos)
                << dkt::row_text(0, 0);
        })
        .key(' ')
        .key('q');
    // Quit deletes leftside.gbg when the directory is its own; here the file has to survive with
    // its contents.
    EXPECT_EQ(run(s).status, 0);
    std::ifstream in(dir.path() / "leftside.gbg");
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "its result");
}

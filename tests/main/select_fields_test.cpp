// The field selection panel: list, scroll bar, typed search, marks, the empty-selection
// box, the output marks' first edit, the mouse.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"
#include "main/main.h"
#include "platform/pckeys.h"
#include "utils/utils.h"

using namespace dk;

namespace {

// Drives SelectFields, a panel in columns 65 to 79, with scripted input, then looks at the screen,
// the marks in Fields and the returned number of chosen fields. The list shows up to 13 fields on
// rows 9 to 21, with the mark in column 66 and the name from 67; typed text goes on row 7. A mark
// is 0x10 and no mark 0x20, kept in Selected[0] for display and Selected[1] for output, as the
// offset argument says. Fields and the other session variables are global, so the session is reset
// before and after a test.
class SelectFieldsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSession(); }
    void TearDown() override { ResetSession(); }
    // Names are FIELD00 upwards, padded to 14. With 24 fields or more, Title (17) and TIME (23)
    // begin with the same two letters in different case, which the typed search test needs.
    static void MakeFields(int n) {
        Fields.clear();
        for (int i = 0; i < n; ++i) {
            FieldData f;
            char name[16];
            std::snprintf(name, sizeof name, "FIELD%02d", i);
            f.Name = name;
            if (i == 17) f.Name = "Title";
            if (i == 23) f.Name = "TIME";
            f.Name.resize(14, ' ');
            Fields.push_back(f);
        }
        NumFields = static_cast<int16_t>(n);
    }
    // Runs the panel once and returns its result, or -1 if it ran out of script. The headless
    // screen has to be installed before the video mode and mouse are set, and the sample text has
    // to be on the screen before the panel covers part of it.
    int Select(dkt::Script s, int sel_type, int offset, bool mouse = false) {
        auto& b = dkt::install_headless(std::move(s), mouse);
        plat::mouse().feed(0, 0, 0);
        SETVMODE(3);
        Mouse = mouse ? static_cast<int16_t>(M_EXIST()) : 0;
        SHOWSTR(0, 12, 60, 0x30, "UNDER THE PANEL.....");
        const uint64_t start = b.clock_ms;
        int r = -1;
        try {
            // Catching the exception turns a panel that waits for more input into a test failure,
            // and the checks below still run.
            r = SelectFields(sel_type, offset);
        } catch (const plat::ScriptExhausted&) {
            ADD_FAILURE() << "asked for more input than the script holds";
        }
        // The opposite case: steps left over mean that the panel closed too early.
        EXPECT_TRUE(b.script.empty());
        beeps = b.beeps;
        waited = b.clock_ms - start;
        EXPECT_EQ(dkt::text(0, 12, 60, 20), "UNDER THE PANEL.....");  // restored
        return r;
    }
    int beeps = 0;
    uint64_t waited = 0;
};

// Finds the selected field's row by the bar colour 0x70 on the name, or gives -1 if no list row
// has it.
int BarRow() {
    for (int r = 9; r <= 21; ++r)
        if (dkt::attr(0, r, 67) == 0x70) return r;
    return -1;
}
std::string NameOn(int row) { return dkt::text(0, row, 67, 11); }
// Unsigned, so that codes above 0x7F, such as 0xDB, compare equal to the numbers in the tests.
uint8_t Ch(int row, int col) { return static_cast<uint8_t>(dkt::text(0, row, col, 1)[0]); }

}  // namespace

TEST_F(SelectFieldsTest, FiveFieldsUseFiveRowsWithoutScrollBar) {
    MakeFields(5);
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 0, 65, 15), "DISPLAY FIELDS ");
        EXPECT_EQ(dkt::attr(0, 0, 65), 0x47);
        EXPECT_EQ(dkt::text(0, 1, 65, 13), " Tag    UNTag");
        EXPECT_EQ(dkt::text(0, 3, 65, 14), "<^INS>  <^DEL>");
        EXPECT_EQ(dkt::text(0, 4, 65, 14), "<ENTER> Accept");
        EXPECT_EQ(dkt::attr(0, 4, 65), 0x0F);
        EXPECT_EQ(dkt::attr(0, 4, 73), 0x07);
        EXPECT_EQ(dkt::text(0, 24, 65, 15), "\x19 <PgDn> <END> ");
        EXPECT_EQ(Ch(8, 65), 0xCC);
        EXPECT_EQ(Ch(8, 79), 0xB9);
        EXPECT_EQ(NameOn(9), "FIELD00    ");
        EXPECT_EQ(Ch(9, 66), 0x10);
        EXPECT_EQ(dkt::attr(0, 9, 66), 0x0C);
        EXPECT_EQ(NameOn(13), "FIELD04    ");
        EXPECT_EQ(NameOn(14), std::string(11, ' '));
        EXPECT_EQ(BarRow(), 9);
        // Five fields fit in the 13 rows, so column 79 keeps the plain frame line in place of a
        // scroll bar.
        EXPECT_EQ(Ch(9, 79), 0xBA);
        EXPECT_EQ(dkt::cursor(0).row, 7);
        EXPECT_EQ(dkt::cursor(0).col, 67);
    });
    s.ext(key::End).check([] { EXPECT_EQ(BarRow(), 13); });
    // PgDn stops at the last field when the page is not full: row 9 + 4 = 13.
    s.ext(key::Home).ext(key::PgDn).check([] { EXPECT_EQ(BarRow(), 13); });
    s.ext(key::Ins).check([] { EXPECT_EQ(BarRow(), 13); EXPECT_EQ(Ch(13, 66), 0x10); });  // the last: stays
    // Del clears the mark and moves down one, from row 9 to row 10.
    s.ext(key::PgUp).ext(key::Del).check([] { EXPECT_EQ(BarRow(), 10); EXPECT_EQ(Ch(9, 66), 0x20); });
    s.enter();
    // The five fields begin marked; Ins on the last changes nothing and Del takes one mark away,
    // which leaves 4.
    EXPECT_EQ(Select(s, 1, 0), 4);
    EXPECT_EQ(Fields[0].Selected[0], 0x20);
    EXPECT_TRUE(dkt::cursor(0).hidden());
}

TEST_F(SelectFieldsTest, FortyFieldsScrollBarAndPaging) {
    MakeFields(40);
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(Ch(9, 79), 0xDB);  // thumb on row 9, no up arrow
        EXPECT_EQ(Ch(21, 79), 0x1F);
        EXPECT_EQ(dkt::attr(0, 21, 79), 0x0C);
    });
    s.ext(key::End).check([] {
        EXPECT_EQ(Ch(21, 79), 0xDB);
        EXPECT_EQ(Ch(9, 79), 0x1E);
        // End puts the last field on the bottom row, so the top row shows field 39 - 12 = 27.
        EXPECT_EQ(NameOn(21), "FIELD39    ");
        EXPECT_EQ(NameOn(9), "FIELD27    ");
    });
    // The first PgDn goes to the bottom of the page, field 12, and the second 13 further, to field
    // 25.
    s.ext(key::Home).ext(key::PgDn).ext(key::PgDn).check([] {
        EXPECT_EQ(BarRow(), 21);
        EXPECT_EQ(NameOn(21), "FIELD25    ");
        // The thumb's place is worked out in whole numbers: 25 * 11 / 39 is 7, so it stands on row
        // 17.
        EXPECT_EQ(Ch(10 + 25 * 11 / 39, 79), 0xDB);
    });
    // Up goes to field 24 within the page. PgUp then goes to the top of that page, 25 - 12 = 13,
    // and the next PgUp a whole page back to 0.
    s.ext(key::Up).ext(key::PgUp).check([] { EXPECT_EQ(NameOn(BarRow()), "FIELD13    "); EXPECT_EQ(BarRow(), 9); });
    s.ext(key::PgUp).check([] { EXPECT_EQ(NameOn(BarRow()), "FIELD00    "); });
    s.ext(key::CtrlDel).check([] {
        EXPECT_EQ(Ch(15, 66), 0x20);
        // Counted in Fields and not on the screen, which shows 13 of the 40.
        EXPECT_EQ(std::count_if(Fields.begin(), Fields.end(), [](const FieldData& f) { return f.Selected[0] == 0x10; }), 0);
    });
    s.ext(key::CtrlIns).ext(key::F1).check([] { EXPECT_EQ(dkt::displayed_page(), 1); });
    s.esc().check([] { EXPECT_EQ(dkt::displayed_page(), 0); EXPECT_EQ(NameOn(BarRow()), "FIELD00    "); });
    // The first Esc closed help and this one closes the panel. Leaving this way keeps the marks
    // made by Ctrl+Ins, so the result is 40.
    s.esc();
    EXPECT_EQ(Select(s, 1, 0), 40);
}

// On a UTF-8 database typed text in any script finds a field, folded as terms are.
TEST_F(SelectFieldsTest, TypingFindsAUtf8FieldName) {
    MakeFields(20);
    // Seven letters of two bytes each and seven blanks: 21 bytes for 14 screen cells.
    Fields[12].Name = "\xCE\xA3\xCE\xB7\xCE\xBC\xCE\xB1\xCF\x83\xCE\xAF\xCE\xB1" + std::string(7, ' ');  // Σημασία
    DbWords = {words::TextForm::Utf8, false};
    dkt::Script s;
    s.typed("\xCF\x83\xCE\xB7").check([] {  // ση
        EXPECT_EQ(dkt::shown(0, BarRow(), 67, 7), "\xCE\xA3\xCE\xB7\xCE\xBC\xCE\xB1\xCF\x83\xCE\xAF\xCE\xB1");
        EXPECT_EQ(dkt::shown(0, 7, 67, 3), "\xCF\x83\xCE\xB7 ");
        // The cursor counts characters, not bytes: four bytes were typed, and it stands two cells
        // on from 67.
        EXPECT_EQ(dkt::cursor(0).col, 69);
    });
    // Backspace takes off a whole character, here two bytes.
    s.key(key::Backspace).check([] {
        EXPECT_EQ(dkt::shown(0, 7, 67, 2), "\xCF\x83 ");
        EXPECT_EQ(dkt::cursor(0).col, 68);
    });
    s.esc();
    Select(s, 1, 0);
}

TEST_F(SelectFieldsTest, TypingFindsAFieldByTheStartOfItsName) {
    MakeFields(40);
    dkt::Script s;
    // Case is ignored and the first match wins: Title (17) comes before TIME (23).
    s.keys("ti").check([] {
        EXPECT_EQ(NameOn(BarRow()), "Title      ");
        EXPECT_EQ(BarRow(), 9);
        EXPECT_EQ(dkt::text(0, 7, 67, 2), "ti");
        EXPECT_EQ(dkt::cursor(0).col, 69);
    });
    s.keys("m").check([] { EXPECT_EQ(NameOn(BarRow()), "TIME       "); EXPECT_EQ(BarRow(), 9); });
    // End drops what was typed so far, so FIELD3 begins a new search.
    s.keys("x").ext(key::End).keys("FIELD3").check([] {
        EXPECT_EQ(NameOn(BarRow()), "FIELD30    ");  // near the end: the last 13 fields shown
        EXPECT_EQ(NameOn(21), "FIELD39    ");
    });
    s.key(key::Backspace).key(key::Backspace).key(key::Backspace).key(key::Backspace).key(key::Backspace).key(key::Backspace);
    s.keys("TIM");
    s.keys("x").check([] { EXPECT_EQ(NameOn(BarRow()), "TIME       "); });  // no match: no change
    s.key(key::Backspace).key(key::Backspace).key(key::Backspace).key(key::Backspace).check([] {
        // With the typed text gone, the selection returns to the first field.
        EXPECT_EQ(NameOn(BarRow()), "FIELD00    ");
        EXPECT_EQ(dkt::text(0, 7, 67, 4), "    ");
    });
    s.keys("f").ext(key::Down).check([] {
        EXPECT_EQ(dkt::text(0, 7, 67, 1), " ");  // a move clears the typed text
        EXPECT_EQ(dkt::cursor(0).col, 67);
    });
    s.esc();
    EXPECT_EQ(Select(s, 1, 0), 40);
}

TEST_F(SelectFieldsTest, EnterWithNothingChosenShowsTheBoxEscDoesNot) {
    MakeFields(5);
    dkt::Script s;
    dkt::Script box;
    box.ext(key::CtrlDel).enter();
    // The box is drawn during the 2 s wait, after the last input: look at it from the clock.
    EXPECT_EQ(Select(box, 1, 0), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_GE(waited, 2000u);
    dkt::Script esc;
    // The marks are still cleared from the first run, so the two runs differ in the closing key
    // alone.
    esc.esc();
    EXPECT_EQ(Select(esc, 1, 0), 0);
    EXPECT_EQ(beeps, 0);
    EXPECT_LT(waited, 2000u);
}

TEST_F(SelectFieldsTest, OutputMarksStartUnchosenAndPreviousDrawsNothing) {
    MakeFields(5);
    for (auto& f : Fields) f.Selected[1] = 0x10;  // as "All" leaves them
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 0, 65, 15), " OUTPUT FIELDS ");
        EXPECT_EQ(Ch(9, 66), 0x20);
    });
    // Ins marks a field and moves on, so two of them choose the first two fields.
    s.ext(key::Ins).ext(key::Ins).enter();
    s.check([] { EXPECT_EQ(Ch(9, 66), 0x10); }).esc();  // the second edit keeps them
    s.check([] { EXPECT_EQ(Ch(10, 66), 0x20); }).enter();
    // One script serves several calls here, so Select, which expects it to be empty after a single
    // call, cannot be used.
    auto& b = dkt::install_headless(std::move(s));
    SETVMODE(3);
    // The first argument picks the way in: 1 edits the marks, 2 takes the previous ones without a
    // panel, 0 starts from none.
    EXPECT_EQ(SelectFields(1, 1), 2);
    EXPECT_EQ(Fields[0].Selected[0], 0x10);  // the display marks are another set
    EXPECT_EQ(SelectFields(1, 1), 2);
    // Written where the panel's title goes, so it would be lost if the panel were drawn.
    SHOWSTR(0, 0, 65, 0x07, "UNCHANGED");
    EXPECT_EQ(SelectFields(2, 1), 2);
    EXPECT_EQ(dkt::text(0, 0, 65, 9), "UNCHANGED");
    EXPECT_EQ(SelectFields(0, 1), 0);  // a new selection starts from none
    EXPECT_TRUE(b.script.empty());
}

TEST_F(SelectFieldsTest, MouseScrollBarListAndKeyLabels) {
    MakeFields(40);
    dkt::Script s;
    s.click(21, 79).check([] { EXPECT_EQ(BarRow(), 10); });  // the down arrow: Down
    s.click(7, 70).click(8, 70).check([] { EXPECT_EQ(BarRow(), 10); });
    // A click on a name moves the bar and leaves the mark alone; a click in column 66 changes the
    // mark as well.
    s.click(14, 70).check([] { EXPECT_EQ(BarRow(), 14); EXPECT_EQ(Ch(14, 66), 0x10); });
    s.click(15, 66).check([] { EXPECT_EQ(BarRow(), 15); EXPECT_EQ(Ch(15, 66), 0x20); });  // toggles the mark
    // Ctrl+Del works on the whole list: the bar is on row 15, yet the mark on row 9 goes too.
    s.click(3, 75).check([] { EXPECT_EQ(Ch(9, 66), 0x20); });  // <^DEL>
    s.click(2, 66).check([] { EXPECT_EQ(Ch(15, 66), 0x10); EXPECT_EQ(BarRow(), 16); });  // <INS>
    s.mouse(4, 66, 1);  // <ENTER>
    // The one mark left is that of row 15, field 6.
    EXPECT_EQ(Select(s, 1, 0, true), 1);
}

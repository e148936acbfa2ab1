// The line editor and the number prompt: modes, full fields, Esc, path stops, bounds.
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/pckeys.h"
#include "utils/utils.h"

using namespace dk;

namespace {

// Outcome of one scripted edit. The result starts at -2, a value none of these tests expects from
// STR_EDIT, so a result that was not set cannot pass for 1, 0 or -1.
struct Edit {
    int result = -2;
    int beeps = 0;
};

// Runs STR_EDIT on page 0, row 10, column 5 with attribute 0x17, so the text offset n lies at
// screen column 5 + n. The text is passed by reference and holds the edited or restored value
// afterwards.
Edit RunEdit(dkt::Script s, std::string& text, int pos, int maxlen, bool mouse = false) {
    auto& b = dkt::install_headless(std::move(s), mouse);
    // Mouse at the origin with no button down, because a pressed button ends an edit.
    plat::mouse().feed(0, 0, 0);
    SETVMODE(3);
    Edit e;
    e.result = STR_EDIT(0, 10, 5, 0x17, text, pos, maxlen);
    e.beeps = b.beeps;
    // Leftover script entries would mean that the edit ended before the key meant to end it.
    EXPECT_TRUE(b.script.empty());
    return e;
}

int CursorCol() { return dkt::cursor(0).col; }

}  // namespace

// The field takes 4 characters and starts with 3, cursor at the end. The two refused keys, E in
// overstrike and y in insert, account for the two beeps.
TEST(StrEdit, FullFieldBeepsInBothModesAndOverstrikeAppendsAtTheEnd) {
    std::string text = "ABC";
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 10, 5, 3), "ABC");
        // 0x17 with its two colour digits swapped is 0x71.
        EXPECT_EQ(dkt::attr(0, 10, 5), 0x71);  // reversed while editing
        EXPECT_EQ(CursorCol(), 8);
    });
    s.keys("D").check([] { EXPECT_EQ(dkt::text(0, 10, 5, 4), "ABCD"); });  // appended
    s.keys("E").check([] { EXPECT_EQ(dkt::text(0, 10, 5, 5), "ABCD "); });  // full: nothing added
    s.ext(key::Home).keys("x").check([] { EXPECT_EQ(dkt::text(0, 10, 5, 4), "xBCD"); });  // replaced
    s.ext(key::Ins).keys("y").check([] { EXPECT_EQ(dkt::text(0, 10, 5, 4), "xBCD"); });   // full in insert
    s.enter();
    const Edit e = RunEdit(s, text, 3, 4);
    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(text, "xBCD");
    EXPECT_EQ(e.beeps, 2);
    EXPECT_EQ(dkt::attr(0, 10, 5), 0x17);
    EXPECT_TRUE(dkt::cursor(0).hidden());
}

TEST(StrEdit, InsertBackspaceDeleteAndTheCtrlDeletions) {
    std::string text = "HELLO WORLD";
    dkt::Script s;
    // Editing starts in overstrike; Ins switches to insert, so 12 goes in front of the H.
    s.ext(key::Ins).keys("12").check([] { EXPECT_EQ(dkt::text(0, 10, 5, 13), "12HELLO WORLD"); });
    s.key(key::Backspace).check([] {
        // The length is given because the literal holds a zero byte: freed cells are filled with
        // character 0, not with blanks.
        EXPECT_EQ(dkt::text(0, 10, 5, 13), std::string("1HELLO WORLD\0", 13));
        EXPECT_EQ(dkt::attr(0, 10, 17), 0x17);  // the freed cell in attr
        EXPECT_EQ(CursorCol(), 6);
    });
    s.ext(key::Del).check([] { EXPECT_EQ(dkt::text(0, 10, 5, 11), "1ELLO WORLD"); });
    // Four moves right take the cursor from offset 1 to 5, and Ctrl-End deletes the six characters
    // from there on.
    s.ext(key::Right).ext(key::Right).ext(key::Right).ext(key::Right).ext(key::CtrlEnd).check([] {
        EXPECT_EQ(dkt::text(0, 10, 5, 11), std::string("1ELLO\0\0\0\0\0\0", 11));
    });
    // From offset 5 two moves left reach 3; Ctrl-Home deletes 1EL before the cursor and leaves LO
    // at the start of the field.
    s.ext(key::Left).ext(key::Left).ext(key::CtrlHome).check([] {
        EXPECT_EQ(dkt::text(0, 10, 5, 5), std::string("LO\0\0\0", 5));
        EXPECT_EQ(CursorCol(), 5);
    });
    // Right at the end of LO stays at offset 2, and the codes 200 and 7 neither add text nor beep.
    s.ext(key::End).ext(key::Right).key(200).key(7).check([] { EXPECT_EQ(CursorCol(), 7); });
    s.enter();
    const Edit e = RunEdit(s, text, 0, 20);
    EXPECT_EQ(text, "LO");
    EXPECT_EQ(e.beeps, 0);
}

TEST(StrEdit, EscRestoresTheTextAndShowsItInAttr) {
    std::string text = "SEARCH.SET";
    dkt::Script s;
    // Ctrl-Home leaves .SET, X overwrites the dot, and Backspace at the end gives XSE, so Esc has
    // a changed and shorter text to undo.
    s.ext(key::CtrlHome).keys("X").ext(key::End).key(key::Backspace).esc();
    const Edit e = RunEdit(s, text, 6, 12);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(text, "SEARCH.SET");
    EXPECT_EQ(dkt::text(0, 10, 5, 10), "SEARCH.SET");
    for (int c = 5; c < 15; ++c) EXPECT_EQ(dkt::attr(0, 10, c), 0x17);
}

TEST(StrEdit, CtrlLeftAndCtrlRightStopOnThePartsOfAPath) {
    std::string text = "D:\\DATA\\FILE.SET";
    dkt::Script s;
    // The stops are the dot at 12, the backslashes at 7 and 2, the colon at 1 and the start; a
    // further press stays at 0.
    for (int want : {12, 7, 2, 1, 0, 0}) s.ext(key::CtrlLeft).check([want] { EXPECT_EQ(CursorCol(), 5 + want); });
    for (int want : {1, 2, 7, 12, 16, 16}) s.ext(key::CtrlRight).check([want] { EXPECT_EQ(CursorCol(), 5 + want); });
    s.enter();
    EXPECT_EQ(RunEdit(s, text, 16, 40).result, 1);
}

TEST(StrEdit, MouseButtonsEndTheEdit) {
    std::string text = "AB";
    dkt::Script s;
    // The left button accepts the text like Enter; in the second half the right button drops the
    // typed D like Esc.
    s.keys("C").mouse(3, 3, 1);
    EXPECT_EQ(RunEdit(s, text, 2, 10, true).result, 1);
    EXPECT_EQ(text, "ABC");
    dkt::Script r;
    r.keys("D").mouse(3, 3, 2);
    EXPECT_EQ(RunEdit(r, text, 3, 10, true).result, 0);
    EXPECT_EQ(text, "ABC");
}

TEST(StrEdit, InvalidPageDoesNothing) {
    dkt::install_headless({});
    std::string text = "A";
    EXPECT_EQ(STR_EDIT(4, 0, 0, 7, text, 0, 5), -1);
    EXPECT_EQ(GET_LSTR(-1, 0, 0, 7, "X", text, 1, 2, 5), -1);
}

// The bounds apply to the number the text begins with: 12abc passes and 13 does not. The empty
// text and 0 pass although the lower bound is 1.
TEST(GetLstr, BoundsOneToTwelve) {
    struct Case {
        const char* typed;
        bool accepted_first;  // otherwise: a beep, then the text is replaced by "5"
        const char* final_text;
    };
    const Case cases[] = {
        {"13", false, "5"}, {"12", true, "12"}, {"12abc", true, "12abc"},
        {"abc", false, "5"}, {"0", true, "0"},   {"", true, ""},
        {"  7", true, "  7"}, {"-3", false, "5"}, {"99999999999", false, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dkt::Script s;
        s.keys(c.typed).enter();
        // Ctrl-End deletes from the cursor on, so a final text of 5 also shows that a refusal puts
        // the cursor back at the start.
        if (!c.accepted_first) s.ext(key::CtrlEnd).keys("5").enter();
        auto& b = dkt::install_headless(std::move(s));
        SETVMODE(3);
        std::string text;
        EXPECT_EQ(GET_LSTR(0, 2, 0, 0x47, "GO TO RECORD NUMBER:", text, 1, 12, 12), 1);
        EXPECT_EQ(text, c.final_text);
        EXPECT_EQ(b.beeps, c.accepted_first ? 0 : 1);
        EXPECT_TRUE(b.script.empty());
        EXPECT_EQ(dkt::text(0, 2, 0, 20), "GO TO RECORD NUMBER:");
    }
}

TEST(GetLstr, EscReturnsAtOnceForAnEmptyOrValidStart) {
    dkt::Script s;
    s.keys("44").esc();
    dkt::install_headless(std::move(s));
    SETVMODE(3);
    std::string text = "3";
    EXPECT_EQ(GET_LSTR(0, 2, 0, 0x47, "N:", text, 1, 12, 10), 0);
    EXPECT_EQ(text, "3");
    // The field starts one column after the two-character prompt, at column 3.
    EXPECT_EQ(dkt::text(0, 2, 3, 1), "3");
}

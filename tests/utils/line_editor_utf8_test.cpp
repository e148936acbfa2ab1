// The line editor on UTF-8 text: the cursor and the deletions move by character (a wide
// one, one with combining marks), the field's length counts cells, typed characters the
// code page lacks arrive whole.
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/pckeys.h"
#include "utils/utils.h"

using namespace dk;

namespace {

constexpr auto U8 = plat::TextForm::Utf8;
const std::string kZhong = "\xE4\xB8\xAD";      // 中
const std::string kEAcute = "e\xCC\x81";         // e + combining acute
const std::string kTheta = "\xCE\xB8";           // θ (not in code page 437)

struct Edit {
    int result = -2;
    int beeps = 0;
};

Edit RunEdit(dkt::Script s, std::string& text, int pos, int maxlen) {
    auto& b = dkt::install_headless(std::move(s));
    SETVMODE(3);
    Edit e;
    e.result = STR_EDIT(0, 10, 5, 0x17, text, pos, maxlen, U8);
    e.beeps = b.beeps;
    EXPECT_TRUE(b.script.empty());
    return e;
}

int CursorCol() { return dkt::cursor(0).col; }

TEST(StrEditUtf8, CursorAndDeletionMoveByCharacter) {
    std::string text = "a" + kZhong + kEAcute + "b";  // cells: a 中中 é b
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::shown(0, 10, 5, 5), "a" + kZhong + kEAcute + "b");
        EXPECT_EQ(CursorCol(), 5 + 5);
    });
    s.ext(key::Left).check([] { EXPECT_EQ(CursorCol(), 9); });   // before b
    s.ext(key::Left).check([] { EXPECT_EQ(CursorCol(), 8); });   // before é
    s.ext(key::Left).check([] { EXPECT_EQ(CursorCol(), 6); });   // before 中
    s.ext(key::Del).check([] {                                    // 中 goes whole
        EXPECT_EQ(dkt::shown(0, 10, 5, 5), "a" + kEAcute + "b  ");
        EXPECT_EQ(CursorCol(), 6);
    });
    s.ext(key::Right).key(key::Backspace).check([] {              // é goes with its mark
        EXPECT_EQ(dkt::shown(0, 10, 5, 3), "ab ");
        EXPECT_EQ(CursorCol(), 6);
    });
    s.enter();
    const Edit e = RunEdit(s, text, 99, 20);
    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(e.beeps, 0);
}

TEST(StrEditUtf8, TypedCharactersAndAFieldCountedInCells) {
    std::string text;
    dkt::Script s;
    // é arrives as its code page 437 key byte, θ and 中 as the TypedUnicode key.
    s.typed("\xC3\xA9" + kTheta + kZhong).check([] {
        EXPECT_EQ(dkt::shown(0, 10, 5, 4), "\xC3\xA9" + kTheta + kZhong);
        EXPECT_EQ(CursorCol(), 5 + 4);
    });
    s.typed(kZhong).check([] { EXPECT_EQ(CursorCol(), 9); });    // 2 more cells do not fit in 5
    s.typed("x").check([] { EXPECT_EQ(CursorCol(), 10); });      // 1 does
    s.ext(key::Home).typed(kZhong);                               // 中 over é would make 6 cells
    s.ext(key::Ins).typed("y");                                   // full in insert mode
    s.ext(key::Ins).ext(key::End).key(key::Backspace).ext(key::Home).typed("q").check([] {
        // overstrike: q replaces é
        EXPECT_EQ(dkt::shown(0, 10, 5, 5), "q" + kTheta + kZhong + " ");
    });
    s.enter();
    const Edit e = RunEdit(s, text, 0, 5);
    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(text, "q" + kTheta + kZhong);
    EXPECT_EQ(e.beeps, 3);
}

TEST(StrEditUtf8, ANarrowCharacterOverAWideOneClearsTheFreedCell) {
    std::string text = kZhong + "b";
    dkt::Script s;
    s.typed("x").check([] {
        EXPECT_EQ(dkt::shown(0, 10, 5, 4), "xb  ");
        EXPECT_EQ(dkt::attr(0, 10, 7), 0x17);
    });
    s.enter();
    RunEdit(s, text, 0, 10);
    EXPECT_EQ(text, "xb");
}

TEST(StrEditUtf8, EscRestoresTheTextAndBadBytesSurviveUntouched) {
    const std::string original = "a\xFF" + kZhong + "z";
    std::string text = original;
    dkt::Script s;
    s.check([] { EXPECT_EQ(dkt::shown(0, 10, 5, 5), "a\xEF\xBF\xBD" + kZhong + "z"); });
    // Ctrl+Home deletes "a" and the bad byte; θ then replaces 中 and frees a cell.
    s.ext(key::CtrlHome).typed(kTheta).check([] { EXPECT_EQ(dkt::shown(0, 10, 5, 3), kTheta + "z "); });
    s.esc();
    const Edit e = RunEdit(s, text, 2, 20);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(text, original);
    EXPECT_EQ(dkt::shown(0, 10, 5, 5), "a\xEF\xBF\xBD" + kZhong + "z");
    EXPECT_EQ(dkt::attr(0, 10, 5), 0x17);

    // Enter without a change keeps the bytes as they were (0xFF stays 0xFF).
    std::string kept = original;
    dkt::Script t;
    t.ext(key::Left).enter();
    RunEdit(t, kept, 99, 20);
    EXPECT_EQ(kept, original);
}

TEST(StrEditUtf8, PathStopsAndATypedMarkJoinsItsLetter) {
    std::string text = "D:\\" + kTheta + kTheta + ".SET";
    dkt::Script s;
    s.ext(key::CtrlLeft).check([] { EXPECT_EQ(CursorCol(), 5 + 5); });  // on the point
    s.ext(key::CtrlLeft).check([] { EXPECT_EQ(CursorCol(), 5 + 2); });  // on the backslash
    s.ext(key::End).typed("e").typed("\xCC\x81").check([] {
        EXPECT_EQ(dkt::shown(0, 10, 5, 10), "D:\\" + kTheta + kTheta + ".SET" + kEAcute);
        EXPECT_EQ(CursorCol(), 5 + 10);
    });
    s.key(key::Backspace).enter();
    RunEdit(s, text, 99, 20);
    EXPECT_EQ(text, "D:\\" + kTheta + kTheta + ".SET");
}

TEST(GetLstrUtf8, ThePromptIsMeasuredInCells) {
    std::string text;
    dkt::Script s;
    s.check([] { EXPECT_EQ(CursorCol(), 5 + 4 + 1); }).keys("7").enter();
    auto& b = dkt::install_headless(std::move(s));
    SETVMODE(3);
    EXPECT_EQ(GET_LSTR(0, 10, 5, 0x17, kZhong + kTheta + ":", text, 1, 9, 2, U8), 1);
    EXPECT_TRUE(b.script.empty());
    EXPECT_EQ(text, "7");
    EXPECT_EQ(dkt::shown(0, 10, 5, 6), kZhong + kTheta + ": 7");
}

}  // namespace

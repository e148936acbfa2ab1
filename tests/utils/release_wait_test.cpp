// M_WAITREL: the wait for a mouse button's release reads input while keys are buffered,
// leaves those keys buffered, ends at once without a held button and at its bound with one.
#include <gtest/gtest.h>

#include "harness.h"
#include "utils/utils.h"

using namespace dk;

namespace {

// A button held, a key typed while it is held, the release in a later read: the
// sequence that once left the wait polling for ever, the key keeping it from reading.
TEST(ReleaseWait, ReadsTheReleaseWhileAKeyIsBuffered) {
    dkt::Script s;
    s.mouse(10, 10, 2).key('x').idle(3).mouse(10, 10, 0).key('y');
    auto& b = dkt::install_headless(s, true);
    ASSERT_TRUE(plat::key_waiting() == false);  // the press
    M_WAITREL();
    int row = 0, col = 0, buttons = -1;
    M_CELL(row, col, buttons);
    EXPECT_EQ(buttons, 0);
    ASSERT_EQ(b.script.size(), 1u) << "the wait stops at the release";
    ASSERT_TRUE(plat::key_waiting());
    EXPECT_EQ(plat::read_key_byte(), 'x');
    EXPECT_EQ(plat::read_key_byte(), 'y');
}

TEST(ReleaseWait, NoButtonHeldTakesNoInputAndNoTime) {
    dkt::Script s;
    s.key('x');
    auto& b = dkt::install_headless(s, true);
    plat::mouse().feed(5, 5, 0);
    const uint64_t before = b.clock_ms;
    M_WAITREL();
    EXPECT_EQ(b.clock_ms, before);
    EXPECT_EQ(b.script.size(), 1u);
}

// A button that is never released: the wait gives up after its bound (the screen's own
// tracking then ignores the button until it goes up).
TEST(ReleaseWait, ABoundedWait) {
    dkt::Script s;
    s.mouse(3, 3, 1);
    for (int i = 0; i < 10; ++i) s.wait(300);
    auto& b = dkt::install_headless(s, true);
    plat::key_waiting();  // the press
    const uint64_t before = b.clock_ms;
    M_WAITREL();
    EXPECT_GE(b.clock_ms - before, kMouseReleaseWaitMs);
    EXPECT_LT(b.clock_ms - before, kMouseReleaseWaitMs + 300);
    EXPECT_GT(b.script.size(), 0u);
}

}  // namespace

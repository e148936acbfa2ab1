// The mouse driver model: limits, press counting and taps, as a terminal feeds it.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

struct Poll {
    int buttons = 0, col = 0, row = 0;
};
Poll poll(plat::MouseDriver& m) {
    Poll p;
    m.status(p.buttons, p.col, p.row);
    p.col /= 8;
    p.row /= 8;
    return p;
}

plat::MouseDriver confined() {  // as the help source menu confines it
    plat::MouseDriver m;
    m.installed = true;
    m.set_limits_x(32 * 8, 46 * 8);
    m.set_limits_y(6 * 8, 8 * 8);
    return m;
}

TEST(MouseDriver, LeftPressOutsideTheLimitsDoesNothingUntilReleased) {
    plat::MouseDriver m = confined();
    m.feed(1, 40, 1);  // row 1: above the limits
    EXPECT_EQ(poll(m).buttons, 0);
    m.feed(7, 40, 1);  // dragged inside with the button still held
    EXPECT_EQ(poll(m).buttons, 0);
    m.feed(7, 40, 0);
    EXPECT_EQ(m.presses(0), 0);
    m.feed(7, 40, 1);  // a new press inside counts
    EXPECT_EQ(poll(m).buttons, 1);
    EXPECT_EQ(m.presses(0), 1);
}

TEST(MouseDriver, RightButtonActsWherePressed) {
    plat::MouseDriver m = confined();
    m.feed(1, 5, 2);
    EXPECT_EQ(poll(m).buttons, 2);
    EXPECT_EQ(m.presses(1), 1);
}

TEST(MouseDriver, MotionStopsAtTheLimitsButIsCounted) {
    plat::MouseDriver m = confined();
    m.feed(7, 40, 0);
    m.feed(7, 40, 1);
    int dx = 0, dy = 0;
    m.motion(dx, dy);
    m.feed(20, 70, 1);  // dragged far outside
    const Poll p = poll(m);
    EXPECT_EQ(p.buttons, 1);
    EXPECT_EQ(p.row, 8);
    EXPECT_EQ(p.col, 46);
    m.motion(dx, dy);  // the terminal pointer's move, in mickeys
    EXPECT_EQ(dx, 30 * 8);
    EXPECT_EQ(dy, 13 * 8);
}

TEST(MouseDriver, FirstReportIsAPositionNotAMove) {
    plat::MouseDriver m;
    m.feed(12, 40, 0);
    int dx = 1, dy = 1;
    m.motion(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    m.feed(12, 41, 0);
    m.motion(dx, dy);
    EXPECT_EQ(dx, 8);
}

TEST(MouseDriver, ATapInOneReadIsSeenDownOnceAndCounted) {
    plat::MouseDriver m;
    m.feed(5, 5, 1);
    m.feed(5, 5, 0);
    EXPECT_EQ(m.buttons(), 1);  // looking does not use it up
    EXPECT_EQ(poll(m).buttons, 1);
    EXPECT_EQ(poll(m).buttons, 0);
    EXPECT_EQ(m.presses(0), 1);

    m.feed(5, 5, 1);  // counted presses have been seen: no later poll sees them
    m.feed(5, 5, 0);
    EXPECT_EQ(m.presses(0), 1);
    EXPECT_EQ(poll(m).buttons, 0);

    for (int i = 0; i < 2; ++i) {  // a double tap: two polls see the button down
        m.feed(5, 5, 1);
        m.feed(5, 5, 0);
    }
    EXPECT_EQ(poll(m).buttons, 1);
    EXPECT_EQ(poll(m).buttons, 1);
    EXPECT_EQ(poll(m).buttons, 0);

    m.feed(5, 5, 1);  // a reset forgets presses not yet seen
    m.feed(5, 5, 0);
    m.software_reset();
    EXPECT_EQ(poll(m).buttons, 0);
}

TEST(MouseDriver, AHeldButtonStaysDownAfterItsPressWasSeen) {
    plat::MouseDriver m;
    m.feed(5, 5, 1);
    EXPECT_EQ(poll(m).buttons, 1);
    EXPECT_EQ(poll(m).buttons, 1);
    m.feed(5, 5, 0);
    EXPECT_EQ(poll(m).buttons, 0);
}

}  // namespace

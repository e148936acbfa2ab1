// The browse list and the full record display with the mouse on: a screen opened by a
// press draws at once, and the press's release never acts on it; a screen opened by a key
// spends no time waiting for the mouse.
#include "platform/pckeys.h"
#include "show_fixture.h"

using namespace dk;
using namespace showtest;

namespace {

class MouseReleaseTest : public ShowTest {
protected:
    void Browse(dkt::Script s) {
        s.esc();
        auto& b = StartScreen(std::move(s), true);
        backend = &b;
        EXPECT_EQ(Drive(b, [] { return BrowseRecords(); }), 27);
    }
    uint64_t Clock() const { return backend->clock_ms; }
    plat::HeadlessBackend* backend = nullptr;
};

bool FullDisplayShown() { return dkt::text(0, 22, 0, 5) == "<F10>"; }
bool BrowseListShown() { return dkt::text(0, 22, 0, 15) == "<Enter> Display"; }

// "<Enter> Display" of the browse list's legend lies where the full display has "<F10>": the
// press opens the record, and the same button, released there, must not end the display.
TEST_F(MouseReleaseTest, APressThatOpensTheRecordIsReleasedWithoutEffect) {
    NumberedRecords(30);
    dkt::Script s;
    s.check([] { ASSERT_TRUE(BrowseListShown()); });
    s.mouse(22, 5, 1);
    s.check([] { EXPECT_TRUE(FullDisplayShown()) << "drawn while the button is still down"; });
    s.idle(2).mouse(22, 5, 0).idle(3);
    s.check([] { EXPECT_TRUE(FullDisplayShown()) << "the release ended the display"; });
    s.esc().check([] { EXPECT_TRUE(BrowseListShown()); });
    Browse(std::move(s));
}

// A quick click whose press and release arrive in one read.
TEST_F(MouseReleaseTest, ATapThatOpensTheRecordActsOnce) {
    NumberedRecords(30);
    dkt::Script s;
    s.tap(22, 5).idle(3);
    s.check([] { EXPECT_TRUE(FullDisplayShown()); });
    s.esc().check([] { EXPECT_TRUE(BrowseListShown()); });
    Browse(std::move(s));
}

// Enter, Esc and F1 from the keyboard with the mouse on: no time passes between the key
// and the next screen.
TEST_F(MouseReleaseTest, KeysOpenScreensWithoutAPause) {
    NumberedRecords(30);
    uint64_t at = 0;
    dkt::Script s;
    s.check([&] { at = Clock(); }).enter();
    s.check([&] { EXPECT_TRUE(FullDisplayShown()); EXPECT_EQ(Clock(), at) << "Enter"; }).esc();
    s.check([&] { EXPECT_TRUE(BrowseListShown()); EXPECT_EQ(Clock(), at) << "Esc"; });
    s.ext(key::AltS).check([&] { EXPECT_EQ(dkt::displayed_page(), 1); }).esc();
    s.check([&] { EXPECT_TRUE(BrowseListShown()); EXPECT_EQ(Clock(), at) << "Alt-S"; });
    Browse(std::move(s));
}

}  // namespace

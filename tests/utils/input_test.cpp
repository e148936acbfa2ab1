// Keyboard and mouse input: GETINPUT's motion accumulators, STRK_ANY, the menu engine.
#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "utils/utils.h"

using namespace dk;

namespace {

struct Event {
    int key = 0, extent = 0, x = 0, y = 0;
};
Event next_input(int sense) {
    Event e;
    GETINPUT(e.key, e.extent, e.x, e.y, sense);
    return e;
}

}  // namespace

TEST(GetInput, HorizontalMotionAccumulatesPastTheSensitivity) {
    // 10 then 10 units of motion (1.25 cells each is not possible: use pixels via cells).
    // The driver counts 8 mickeys per cell: moves of 1 cell (8) twice stay within 16, the
    // third crosses it.
    dkt::Script s;
    s.mouse(0, 0, 0).mouse(0, 1, 0).mouse(0, 2, 0).mouse(0, 3, 0);
    dkt::install_headless(s, true);
    M_EXIST();
    const Event e = next_input(16);
    EXPECT_EQ(e.x, 1);
    EXPECT_EQ(e.extent, 0);
    EXPECT_EQ(e.key, 0);
}

TEST(GetInput, NegativeMotionAndButtonsAndKeys) {
    dkt::Script s;
    s.mouse(0, 0, 0).mouse(0, 10, 0).mouse(0, 7, 0);  // -24 mickeys: past -16
    s.mouse(0, 7, 1).mouse(0, 7, 0);   // left press
    s.ext(59).key(13);
    dkt::install_headless(s, true);
    M_EXIST();
    Event e = next_input(16);
    EXPECT_EQ(e.x, 1);  // the first move of 80 mickeys to column 10 counts right
    e = next_input(16);
    EXPECT_EQ(e.x, -1);
    e = next_input(16);
    EXPECT_EQ(e.extent, 2);
    EXPECT_EQ(e.key, 0);
    e = next_input(16);
    EXPECT_EQ(e.extent, 1);
    EXPECT_EQ(e.key, 59);
    e = next_input(16);
    EXPECT_EQ(e.extent, 0);
    EXPECT_EQ(e.key, 13);
}

TEST(GetInput, MouseIsCheckedBeforeAWaitingKey) {
    dkt::Script s;
    s.check([] { plat::push_key('x'); plat::mouse().feed(0, 0, 1); });
    s.mouse(0, 0, 0);
    dkt::install_headless(s, true);
    M_EXIST();
    Event e = next_input(16);
    EXPECT_EQ(e.extent, 0);
    EXPECT_EQ(e.key, 'x');  // the press arrived with the key; the key was already waiting
    e = next_input(16);
    EXPECT_EQ(e.extent, 2);
}

TEST(StrikeAnyKey, PromptAndRestoreOfFiftyCells) {
    dkt::install_headless(dkt::Script().check([] {
        EXPECT_EQ(dkt::text(0, 24, 10, 45), " Strike any key or mouse button to continue. ");
        EXPECT_EQ(dkt::attr(0, 24, 10), 0x4F);
    }).key(' '));
    SETVMODE(3);
    SHOWSTR(0, 24, 0, 0x1F, std::string(80, '#'));
    STRK_ANY(0, 24, 10, 0x4F);
    EXPECT_EQ(dkt::row_text(0, 24), std::string(80, '#'));
    EXPECT_EQ(dkt::attr(0, 24, 30), 0x1F);
}

namespace {
pmenu file_menu() {
    pmenu p;
    p.mssg_t = -1;
    p.menu_t = 21;
    p.menu_l = 10;
    p.attr_menubox = 0x07;
    p.attr_menuopt = 0x07;
    p.attr_menultr = 0x0C;
    p.attr_menubar = 0x70;
    p.opts[0] = "\001Save a search set to a file ";
    p.opts[1] = "\001Load a search set from a file ";
    return p;
}
int run_menu(dkt::Script s, int start, int extkeys, const mmenu* m = nullptr, bool mouse = false) {
    dkt::install_headless(std::move(s), mouse);
    SETVMODE(3);
    pmenu p = file_menu();
    return M_MENU(0, start, 0, extkeys, p, m);
}
}  // namespace

TEST(Menu, BoxShapeAndBarStart) {
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 21, 10, 1)[0]), 0xC9);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 24, 43, 1)[0]), 0xBC);  // widest option 30 + 3
        EXPECT_EQ(dkt::text(0, 23, 12, 29), "Load a search set from a file");
        EXPECT_EQ(dkt::attr(0, 23, 13), 0x70);  // bar on option 2
        EXPECT_EQ(dkt::attr(0, 23, 12), 0x7C);  // bar's hot letter
        EXPECT_EQ(dkt::attr(0, 22, 12), 0x0C);  // hot letter of option 1
    }).esc();
    EXPECT_EQ(run_menu(s, 2, 0), 0);
}

TEST(Menu, KeysTable) {
    struct Case {
        const char* what;
        std::function<void(dkt::Script&)> keys;
        int start, extkeys, result;
    };
    const Case cases[] = {
        {"l chooses Load", [](dkt::Script& s) { s.key('l'); }, 1, 0, 2},
        {"L chooses Load", [](dkt::Script& s) { s.key('L'); }, 1, 0, 2},
        {"Down on the last stays", [](dkt::Script& s) { s.ext(80).ext(80).enter(); }, 1, 0, 2},
        {"Up on the first stays", [](dkt::Script& s) { s.ext(72).enter(); }, 1, 0, 1},
        {"F1 with extkeys", [](dkt::Script& s) { s.ext(59); }, 1, 1, 59},
        {"F1 ignored without", [](dkt::Script& s) { s.ext(59).esc(); }, 1, 0, 0},
        {"PgDn with extkeys", [](dkt::Script& s) { s.ext(81); }, 1, 1, 81},
        {"start 0 is option 1", [](dkt::Script& s) { s.enter(); }, 0, 0, 1},
        {"start 9 is the last", [](dkt::Script& s) { s.enter(); }, 9, 0, 2},
        {"End then Enter", [](dkt::Script& s) { s.ext(79).enter(); }, 1, 0, 2},
    };
    for (const auto& c : cases) {
        dkt::Script s;
        c.keys(s);
        EXPECT_EQ(run_menu(s, c.start, c.extkeys), c.result) << c.what;
    }
}

TEST(Menu, MouseChoosesByDoubleChoiceAndKeyRegions) {
    mmenu m;
    m.x_min = 0;
    m.x_max = 79;
    m.y_min = 21;
    m.y_max = 24;
    m.numkeys = 1;
    m.keymap[0] = {70, 73, 22, 22, 1, 59};
    dkt::Script right;
    right.mouse(22, 12, 2);
    EXPECT_EQ(run_menu(right, 1, 1, &m, true), 0);

    dkt::Script region;
    region.mouse(22, 71, 1);
    EXPECT_EQ(run_menu(region, 1, 1, &m, true), 2059);

    dkt::Script twice;  // a click on option 2, then the button still held on the same cell
    twice.mouse(23, 15, 1).mouse(23, 15, 1);
    EXPECT_EQ(run_menu(twice, 1, 1, &m, true), 2);

    dkt::Script slow;  // held for 1.5 s: the timer starts again; released off the option
    slow.mouse(23, 15, 1).wait(1600).mouse(23, 60, 1).mouse(23, 60, 0).esc();
    EXPECT_EQ(run_menu(slow, 1, 1, &m, true), 0);

    dkt::Script released;  // a click released on the option it pressed chooses it
    released.mouse(23, 15, 1).mouse(23, 15, 0);
    EXPECT_EQ(run_menu(released, 1, 1, &m, true), 2);

    for (int option : {1, 2}) {  // a tap: press and release in one read
        dkt::Script tap;
        tap.tap(21 + option, 20).idle();
        EXPECT_EQ(run_menu(tap, 1, 1, &m, true), option);
    }

    // The button that opened the menu is still down over option 1 while the bar is on
    // option 2: nothing until it is released.
    dkt::Script opened_by_a_click;
    opened_by_a_click.idle(3).check([] { EXPECT_EQ(dkt::attr(0, 23, 13), 0x70); });
    opened_by_a_click.mouse(22, 38, 0).idle(2).esc();
    dkt::install_headless(std::move(opened_by_a_click), true);
    plat::mouse().feed(22, 38, 1);
    SETVMODE(3);
    pmenu p = file_menu();
    EXPECT_EQ(M_MENU(0, 2, 0, 1, p, &m), 0);
}

TEST(Menu, TitleNotShownWhenTooWide) {
    dkt::install_headless(dkt::Script().check([] {
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 4, 1, 1)[0]), 0xCD);
    }).esc());
    SETVMODE(3);
    pmenu p;
    p.menu_t = 4;
    p.menu_l = 0;
    p.opts[0] = "\001And                       ";  // box 30 columns wide
    p.title = std::string(40, 'T');
    EXPECT_EQ(M_MENU(0, 1, 0, 0, p, nullptr), 0);
    EXPECT_EQ(M_MENU(4, 1, 0, 0, p, nullptr), -1);
}

// A described menu keeps what the engine can hold: 20 options and the empty one that ends
// the list, 20 key regions; the rest is left out.
TEST(Menu, DescriptionKeepsWithinTheRecords) {
    const std::vector<const char*> options(25, "\001Option");
    const std::vector<mmenu_key> keys(25, mmenu_key{0, 15, 21, 21, 1, 59});
    const MenuRecords r = M_DESCRIBE({.top = 2,
                                      .left = 3,
                                      .colours = {1, 2, 3, 4, 5},
                                      .options = options,
                                      .title = "T",
                                      .y_min = 6,
                                      .keys = keys});
    EXPECT_EQ(r.menu.mssg_t, -1);
    EXPECT_EQ(r.menu.opts[19], "\001Option");
    EXPECT_TRUE(r.menu.opts[20].empty());
    EXPECT_EQ(r.menu.attr_menubox, 1);
    EXPECT_EQ(r.menu.attr_title, 5);
    EXPECT_EQ(r.mouse.numkeys, 20);
    EXPECT_EQ(r.mouse.y_min, 6);
    EXPECT_EQ(r.mouse.y_max, 24);
    const MenuRecords none = M_DESCRIBE({.top = 2, .left = 3});
    EXPECT_TRUE(none.menu.opts[0].empty());
    EXPECT_EQ(none.mouse.numkeys, 0);
}

TEST(GetInput, APressArrivingWithMotionIsNotLost) {
    dkt::Script s;
    s.mouse(10, 20, 0).mouse(10, 30, 1);  // a terminal reports the move and the press together
    dkt::install_headless(s, true);
    M_EXIST();
    Event e = next_input(16);
    EXPECT_EQ(e.x, 1);
    e = next_input(16);
    EXPECT_EQ(e.extent, 2);
    EXPECT_EQ(e.key, 0);
}

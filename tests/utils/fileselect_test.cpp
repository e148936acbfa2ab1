// The file selector: its panels, speed search, directories, drives, masks, size minimum.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"
#include "platform/dosfs.h"
#include "platform/pckeys.h"
#include "utils/fselect.h"
#include "utils/utils.h"

using namespace dk;

namespace {

// What F_SELECT returned, together with the name as it left it.
struct Selection {
    int result = 0;
    std::string name;
};

// Runs the selector on page 1, starting in the current directory. The mask is taken by value, so a
// mask changed in the dialog is not seen by the caller.
Selection Select(dkt::Script s, std::string mask = "*.SET", int32_t sizemin = 0, bool mouse = false) {
    dkt::install_headless(std::move(s), mouse);
    Selection sel;
    // No test creates a file of this name. An existing one would make F_SELECT return at once
    // without opening the panel.
    sel.name = "ABCDEFGH.IJK";
    sel.result = F_SELECT(1, sel.name, mask, "SearchSet File Load", sizemin, 1);
    return sel;
}

// The 12-character cell of entry i of the shown panel.
std::string Cell(int i) { return dkt::text(1, 4 + i % 20, 2 + (i / 20) * 16, 12); }
// Entries run down columns of 20 rows, 16 screen columns apart. Entry 21 is at row 5, column 18,
// and entry 99 at row 23, column 66. The first cell's attribute stands for the whole bar.
bool BarOn(int i) { return dkt::attr(1, 4 + i % 20, 2 + (i / 20) * 16) == 0x70; }

// The selector reports DOS paths, so a host path has to be converted before the two can be
// compared.
std::string Dos(const std::filesystem::path& p) { return plat::to_dos_path(p.string()); }

}  // namespace

TEST(FileSelector, ScreenListAndChoice) {
    dkt::TempDir dir;
    std::filesystem::create_directories(dir.path() / "SUB");
    dir.write("B.SET", "x");
    dir.write("A.SET", "xy");
    dir.write("EMPTY.SET", "");
    dir.write(".HIDDEN.SET", "x");
    dir.write("OTHER.TXT", "x");
    // The lower-case extension must still match the mask *.SET.
    dir.write("a-very-long-name.set", "x");
    dkt::Script s;
    s.check([&] {
        EXPECT_EQ(dkt::displayed_page(), 1);
        EXPECT_EQ(dkt::trimmed_row(1, 0).substr(0, 41), "QK FILE SELECT 6.6 >> SearchSet File Load");
        EXPECT_EQ(dkt::attr(1, 0, 0), 0x17);
        EXPECT_EQ(dkt::text(1, 1, 0, 13), "SEARCH PATH: ");
        EXPECT_EQ(dkt::text(1, 1, 13, 60).substr(0, Dos(dir.path()).size() + 6), Dos(dir.path()) + "\\*.SET");
        EXPECT_EQ(dkt::text(1, 2, 29, 14), " DIR MASK: *.*");
        // The count includes ".." and "." as well as SUB. The 3 files are A, B and the long name,
        // without the empty, the hidden and the .TXT file.
        EXPECT_EQ(dkt::text(1, 0, 69, 11), "Dirs:     3");
        EXPECT_EQ(dkt::text(1, 1, 69, 11), "Files:    3");
        EXPECT_EQ(dkt::text(1, 2, 68, 12), "Size Min:  0");
        EXPECT_EQ(dkt::text(1, 24, 63, 15), "\x11 <F1> = Help \x10");
        // Directories first ("..", ".", SUB), then the files; the empty and the hidden file
        // are not listed; a long name is cut to its cell.
        EXPECT_EQ(Cell(0), "<..>        ");
        EXPECT_EQ(Cell(1), "<.>         ");
        EXPECT_EQ(Cell(2), "<SUB>       ");
        // The base name is padded to 8 cells so that the extensions line up.
        EXPECT_EQ(Cell(3), "A       .SET");
        EXPECT_EQ(Cell(4), "B       .SET");
        EXPECT_EQ(Cell(5), "a-very-long-");
        EXPECT_EQ(Cell(6), "            ");
        EXPECT_TRUE(BarOn(0));
        EXPECT_EQ(dkt::text(1, 3, 60, 5), std::string(5, '\xC4'));  // one panel: no panel line
    });
    // The typed letter is shown in upper case, and the bar jumps to the first name that starts
    // with it, here entry 4.
    s.key('b').check([] {
        EXPECT_EQ(dkt::text(1, 2, 13, 1), "B");
        EXPECT_EQ(dkt::attr(1, 2, 13), 0x47);
        EXPECT_TRUE(BarOn(4));
    });
    s.ext(key::Down).enter();  // the long name, chosen whole
    const Selection sel = Select(s);
    EXPECT_EQ(sel.result, 1);
    // The cell showed 12 characters of this name, but the choice returns it in full, with its
    // directory.
    EXPECT_EQ(sel.name, Dos(dir.path()) + "\\a-very-long-name.set");
    EXPECT_EQ(plat::current_dos_dir(), Dos(dir.path()));
    EXPECT_EQ(dkt::attr(1, 12, 40), 0x17);  // the page is cleared on leaving
}

// The list starts as "..", ".", AAA, SUB, so three Downs put the bar on SUB.
TEST(FileSelector, DirectoriesParentAndRoot) {
    dkt::TempDir dir;
    std::filesystem::create_directories(dir.path() / "AAA");
    std::filesystem::create_directories(dir.path() / "SUB");
    dir.write("SUB/IN.SET", "x");
    dkt::Script s;
    s.ext(key::Down).ext(key::Down).ext(key::Down).enter().check([&] {  // into SUB
        EXPECT_EQ(dkt::text(1, 1, 13, 60).substr(0, Dos(dir.path()).size() + 4), Dos(dir.path()) + "\\SUB");
        EXPECT_EQ(Cell(0), "<..>        ");
        EXPECT_TRUE(BarOn(0));  // on the parent entry
        EXPECT_EQ(Cell(2), "IN      .SET");
    });
    s.enter().check([] {  // back up: the bar on the directory just left
        EXPECT_EQ(Cell(3), "<SUB>       ");
        EXPECT_TRUE(BarOn(3));
    });
    // Two Ups lead from entry 3 to entry 1, the "." entry.
    s.ext(key::Up).ext(key::Up).enter().check([] {  // "." goes to the root
        EXPECT_EQ(dkt::text(1, 1, 13, 9), "C:\\*.SET ");
        // The root has no parent, so the list must not start with "..".
        EXPECT_NE(Cell(0), "<..>        ");
    });
    s.esc();
    const Selection sel = Select(s);
    EXPECT_EQ(sel.result, 0);
    // Leaving with Esc must undo the directory changes made while browsing.
    EXPECT_EQ(plat::current_dos_dir(), Dos(dir.path()));  // the start directory again
}

TEST(FileSelector, PanelsOfOneHundred) {
    dkt::TempDir dir;
    // ".." and "." and 98 files: 100 entries, one panel; one file more makes two.
    for (int i = 0; i < 98; ++i) dir.write("F" + std::to_string(1000 + i) + ".SET", "x");
    {
        dkt::Script s;
        s.check([] { EXPECT_EQ(dkt::text(1, 3, 60, 5), std::string(5, '\xC4')); });
        // Ctrl-Right and Ctrl-Down take the bar to the last column and its last row, entry 99.
        // With no second panel, the Down after them leaves it there.
        s.ext(key::CtrlRight).ext(key::CtrlDown).ext(key::Down).check([] { EXPECT_TRUE(BarOn(99)); });
        s.esc();
        Select(s);
    }
    // F2000 sorts after F1097 and becomes entry 101, the first cell of panel 2.
    dir.write("F2000.SET", "x");
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(1, 3, 60, 18), "\x11 Panel  1 of  2 \x10");
        EXPECT_EQ(dkt::text(1, 24, 33, 14), " <PgDn>,<END> ");
        EXPECT_EQ(dkt::attr(1, 24, 33), 0x0E);
    });
    // The same keys as before now cross into panel 2, because Down on the last cell has somewhere
    // to go.
    s.ext(key::CtrlRight).ext(key::CtrlDown).ext(key::Down).check([] {
        EXPECT_EQ(dkt::text(1, 3, 60, 18), "\x11 Panel  2 of  2 \x10");
        EXPECT_EQ(dkt::text(1, 3, 33, 15), " <PgUp>,<HOME> ");
        EXPECT_EQ(Cell(0), "F2000   .SET");
        EXPECT_TRUE(BarOn(0));
    });
    s.ext(key::Up).check([] {  // up from the first cell: the last cell of panel 1
        EXPECT_EQ(dkt::text(1, 3, 60, 18), "\x11 Panel  1 of  2 \x10");
        EXPECT_TRUE(BarOn(99));
    });
    s.ext(key::End).check([] { EXPECT_EQ(dkt::text(1, 3, 60, 18), "\x11 Panel  2 of  2 \x10"); });
    s.ext(key::PgDn).ext(key::Home).check([] { EXPECT_EQ(dkt::text(1, 3, 60, 18), "\x11 Panel  1 of  2 \x10"); });
    // The search starts on panel 1, and F2 matches nothing there, so the panel has to change to
    // show the match.
    s.key('f').key('2').check([] {  // the speed search switches panels
        EXPECT_EQ(dkt::text(1, 3, 60, 18), "\x11 Panel  2 of  2 \x10");
        EXPECT_EQ(dkt::text(1, 2, 13, 2), "F2");
        EXPECT_TRUE(BarOn(0));
    });
    // Panel 2 holds a single entry, so Ctrl-Down leaves it for an empty cell. The final result of
    // 0 shows that Enter there chose nothing.
    s.ext(key::CtrlDown).enter().check([] {});  // an empty cell: the low tone, nothing else
    s.esc();
    EXPECT_EQ(Select(s).result, 0);
}

TEST(FileSelector, MasksSizeMinimumDetailsAndDrives) {
    dkt::TempDir dir;
    dkt::TempDir other;
    std::filesystem::current_path(dir.path());
    dir.write("SMALL.SET", "x");
    dir.write("BIG.SET", std::string(100, 'x'));
    dir.write("NOTE.TXT", "hello\n");
    other.write("ON_E.SET", "x");
    // The selector starts in the current directory, and two temporary directories exist here, so
    // the one to list is set explicitly.
    std::filesystem::current_path(dir.path());
    plat::map_drive('E', other.path().string());
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(Cell(2), "BIG     .SET");
        EXPECT_EQ(Cell(3), "SMALL   .SET");
        EXPECT_EQ(Cell(4), "[ E: ]      ");  // the other drive; the current one is not listed
    });
    s.ext(key::AltS).check([] { EXPECT_EQ(dkt::text(1, 2, 0, 18), "File size minimum:"); });
    s.ext(key::CtrlEnd).keys("50").enter().check([] {
        // SMALL.SET has 1 byte and drops out at a minimum of 50; BIG.SET has 100 and stays.
        EXPECT_EQ(Cell(2), "BIG     .SET");
        EXPECT_EQ(Cell(3), "[ E: ]      ");
        EXPECT_EQ(dkt::text(1, 2, 67, 13), "Size Min:  50");
    });
    s.ext(key::AltF).check([] { EXPECT_EQ(dkt::text(1, 2, 0, 11), "FILE MASK: "); });
    // The minimum of 50 outlives the change of mask, so the 6-byte NOTE.TXT is hidden until the
    // next step sets it back to 0.
    s.ext(key::CtrlHome).keys("*.TXT").enter().check([] { EXPECT_EQ(Cell(2), "[ E: ]      "); });
    s.ext(key::AltS).ext(key::CtrlEnd).keys("0").enter().check([] { EXPECT_EQ(Cell(2), "NOTE    .TXT"); });
    // Two Downs reach entry 2, NOTE.TXT. Its size is 6: five letters and the newline.
    s.ext(key::Down).ext(key::Down).key('?').check([] {
        EXPECT_EQ(dkt::text(1, 5, 11, 13), "\xB4 FILE INFO \xC3");
        EXPECT_EQ(dkt::text(1, 9, 12, 8), "SIZE:  6");
    });
    s.key('x');
    // Alt-B opens the text viewer on the selector's own page, so after Esc the selector has to
    // draw its screen again.
    s.ext(key::AltB).check([] {
        EXPECT_EQ(dkt::text(1, 0, 0, 7), "FILE:  ");
        EXPECT_EQ(dkt::text(1, 4, 1, 5), "hello");
    });
    s.esc().check([] { EXPECT_EQ(dkt::text(1, 0, 0, 14), "QK FILE SELECT"); });
    s.ext(key::Down).enter().check([] {  // drive E
        // The mask typed on the first drive stays in force on the new one and must be changed
        // before ON_E.SET can be listed.
        EXPECT_EQ(dkt::text(1, 1, 13, 9), "E:\\*.TXT ");
    });
    s.ext(key::AltF).ext(key::CtrlHome).keys("*.SET").enter();
    s.enter();  // ON_E.SET sorts before the drive entry of C:
    const Selection sel = Select(s);
    EXPECT_EQ(sel.result, 1);
    EXPECT_EQ(sel.name, "E:\\ON_E.SET");
    // The choice was made on E:, yet the current drive must be C: again afterwards.
    EXPECT_EQ(plat::current_drive(), 'C');
}

TEST(FileSelector, HelpAndMouse) {
    dkt::TempDir dir;
    dir.write("A.SET", "x");
    dir.write("B.SET", "x");
    dkt::Script s;
    s.ext(key::F1).check([] {
        EXPECT_EQ(dkt::text(1, 4, 3, 20), "Use arrow keys or mo");
        EXPECT_EQ(dkt::text(1, 10, 3, 31), "<Alt B> -- Browse an ASCII file");
        EXPECT_EQ(dkt::text(1, 23, 3, 20), "CONTROL    <PgDn> --");
    });
    // The key that closes the help must not reach the speed search.
    s.key('x');
    s.mouse(4, 2, 0);  // the driver learns where the pointer is
    // Positions are row, then column: row 5, column 20 falls in the second column of cells, entry
    // 21.
    s.mouse(5, 20, 0).check([] { EXPECT_TRUE(BarOn(21)); });  // the pointer over an empty cell
    // Row 7 is entry 3, B.SET, after "..", "." and A.SET. Moving the pointer there is enough to
    // move the bar.
    s.mouse(7, 5, 0).check([] { EXPECT_TRUE(BarOn(3)); });
    s.click(7, 5);
    const Selection sel = Select(s, "*.SET", 0, true);
    EXPECT_EQ(sel.result, 1);
    EXPECT_EQ(sel.name, Dos(dir.path()) + "\\B.SET");
}

TEST(FileSelector, CompareAndExistingName) {
    // Directory entries carry a leading blank, which sorts before letters; drive entries start
    // with a bracket, which sorts after the capitals.
    EXPECT_LT(FS_Compare(" <ZZZ>", "A       .SET"), 0);
    // The parent comes first because a dot (0x2E) has a lower code than the closing > (0x3E).
    EXPECT_LT(FS_Compare(" <..>", " <.>"), 0);
    EXPECT_LT(FS_Compare("A       .SET", "[ D: ] "), 0);
    EXPECT_GT(FS_Compare("b", "B"), 0);
    EXPECT_EQ(FS_Compare("x", "x"), 0);
    dkt::TempDir dir;
    dir.write("HERE.SET", "x");
    dkt::install_headless({});
    std::string name = Dos(dir.path()) + "\\HERE.SET", mask = "*.SET";
    EXPECT_EQ(F_SELECT(1, name, mask, "T", 0, 1), 1);  // exists: the selector does not open
    // The same existing name gives 0 when the page argument is 4.
    EXPECT_EQ(F_SELECT(4, name, mask, "T", 0, 1), 0);
}

TEST(FileSelector, Utf8NamesShownByCells) {
    dkt::TempDir dir;
    const std::string moskva = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";  // Москва
    const std::string zhongwen = "\xE4\xB8\xAD\xE6\x96\x87";                          // 中文
    dir.write(moskva + ".set", "x");
    dir.write(zhongwen + zhongwen + ".SET", "x");
    dir.write("abcdefghijk" + zhongwen + ".SET", "x");
    dkt::Script s;
    s.check([&] {
        const auto cell = [](int i) { return dkt::shown(1, 4 + i, 2, 12); };
        // Eleven letters leave one cell, and the wide character needs two, so that cell stays
        // blank.
        EXPECT_EQ(cell(2), "abcdefghijk ");  // 中 would cross the cell's end
        // Padding counts cells, not bytes: six letters of 2 bytes each get two blanks, while the
        // four wide characters below already fill 8 cells.
        EXPECT_EQ(cell(3), moskva + "  .set");
        EXPECT_EQ(cell(4), zhongwen + zhongwen + ".SET");
        // Column 13 is the last of the cell's columns 2 to 13.
        EXPECT_EQ(dkt::attr(1, 4, 13), 0x70);  // the bar covers 12 cells
    });
    s.ext(key::Down).ext(key::Down).ext(key::Down).enter();
    dkt::install_headless(std::move(s));
    std::string name;
    std::string mask = "*.SET";
    EXPECT_EQ(F_SELECT(1, name, mask, "T", 0, 1, plat::TextForm::Utf8), 1);
    // The name comes back in UTF-8 with its own lower-case extension, not in the mask's capitals.
    EXPECT_EQ(name, Dos(dir.path()) + "\\" + moskva + ".set");
}

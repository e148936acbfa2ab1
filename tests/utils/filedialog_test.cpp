// The save-file dialog, the details box and the text file viewer, as a person sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"
#include "platform/pckeys.h"
#include "utils/utils.h"

using namespace dk;

namespace {

// Every line, the last included, ends with a newline, so Lines(45) must count as 45 lines in the
// viewer and not 46.
std::string Lines(int n, const std::string& prefix = "line ") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\n";
    return s;
}

// Runs the viewer on a file of the temporary directory with the script.
int View(const dkt::TempDir& dir, const std::string& name, dkt::Script s, bool mouse = false) {
    // The script has to be installed before F_VIEW is called, because its checks run while the
    // viewer reads its input. It must also hold the key or click that leaves the viewer.
    dkt::install_headless(std::move(s), mouse);
    // The leading 1 is the screen page, which is why the checks read page 1.
    return F_VIEW(1, "C:" + dir.path().string() + "/" + name, 0);
}

}  // namespace

// Text rows 4 to 23 hold 20 lines, so the last possible top line of a 45-line file is 45 - 20 + 1
// = 26.
TEST(TextViewer, ScreenAndScrolling) {
    dkt::TempDir dir;
    dir.write("A.TXT", Lines(45));
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::displayed_page(), 1);
        EXPECT_EQ(dkt::text(1, 0, 0, 7), "FILE:  ");
        EXPECT_EQ(dkt::attr(1, 0, 0), 0x4F);
        EXPECT_EQ(dkt::attr(1, 0, 7), 0x74);
        // The number is right-aligned in columns 75 to 79. Later checks read just those five
        // cells.
        EXPECT_EQ(dkt::text(1, 0, 65, 15), "Top line =    1");
        EXPECT_EQ(dkt::text(1, 1, 72, 8), "of    45");
        EXPECT_EQ(dkt::text(1, 1, 0, 19), "SCROLL:  MOUSE, or ");
        EXPECT_EQ(dkt::text(1, 2, 39, 27), "<Alt S> - exchange Screen  ");
        EXPECT_EQ(dkt::text(1, 4, 1, 7), "line 1 ");
        EXPECT_EQ(dkt::attr(1, 4, 1), 0x70);
        EXPECT_EQ(dkt::text(1, 23, 1, 7), "line 20");
        // The cast matters where char is signed: 0xDB would otherwise compare as a negative number
        // and fail.
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(1, 4, 79, 1)[0]), 0xDB);   // thumb at the top
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(1, 23, 79, 1)[0]), 0x1F);  // more below
        EXPECT_TRUE(dkt::cursor(1).hidden());
    });
    s.ext(key::Down).check([] {
        EXPECT_EQ(dkt::text(1, 0, 75, 5), "    2");
        EXPECT_EQ(dkt::text(1, 4, 1, 6), "line 2");
        EXPECT_EQ(dkt::text(1, 23, 1, 7), "line 21");
        // With a line hidden above, the thumb has left row 4 and the up arrow shows there.
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(1, 4, 79, 1)[0]), 0x1E);
    });
    s.ext(key::End).check([] {
        EXPECT_EQ(dkt::text(1, 0, 75, 5), "   26");
        EXPECT_EQ(dkt::text(1, 23, 1, 7), "line 45");
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(1, 23, 79, 1)[0]), 0xDB);
    });
    s.ext(key::PgDn).ext(key::PgUp).check([] { EXPECT_EQ(dkt::text(1, 4, 1, 7), "line 6 "); });
    s.ext(key::Home).check([] { EXPECT_EQ(dkt::text(1, 4, 1, 7), "line 1 "); });
    s.esc();
    EXPECT_EQ(View(dir, "A.TXT", s), 1);
    EXPECT_EQ(dkt::displayed_page(), 1);
}

// Twenty lines fill the window exactly and need no scroll bar; the twenty-first brings it in.
TEST(TextViewer, ShortEmptyAndLongLines) {
    dkt::TempDir dir;
    dir.write("20.TXT", Lines(20));
    dir.write("21.TXT", Lines(21));
    dir.write("EMPTY.TXT", "");
    // This mixes CR LF with bare LF, has an empty line, and leaves the last line without a
    // newline. It must still count as 4 lines.
    dir.write("LONG.TXT", std::string(5000, 'x') + "\r\nnext\n\nafter empty");
    {
        dkt::Script s;
        s.ext(key::End).check([] {
            EXPECT_EQ(dkt::text(1, 4, 1, 6), "line 1");  // End does nothing
            EXPECT_EQ(static_cast<uint8_t>(dkt::text(1, 4, 79, 1)[0]), 0xBA);  // no scroll bar
        });
        s.esc();
        View(dir, "20.TXT", s);
    }
    {
        dkt::Script s;
        s.check([] { EXPECT_EQ(static_cast<uint8_t>(dkt::text(1, 4, 79, 1)[0]), 0xDB); });
        // The last top line is 21 - 20 + 1 = 2.
        s.ext(key::End).check([] { EXPECT_EQ(dkt::text(1, 4, 1, 6), "line 2"); });
        s.esc();
        View(dir, "21.TXT", s);
    }
    {
        dkt::Script s;
        s.check([] {
            // An empty file still opens, with a count of 0 and a blank first row.
            EXPECT_EQ(dkt::text(1, 1, 72, 8), "of     0");
            EXPECT_EQ(dkt::text(1, 4, 1, 78), std::string(78, ' '));
        });
        s.esc();
        View(dir, "EMPTY.TXT", s);
    }
    {
        dkt::Script s;
        s.check([] {
            EXPECT_EQ(dkt::text(1, 1, 72, 8), "of     4");
            EXPECT_EQ(dkt::text(1, 4, 1, 78), std::string(78, 'x'));  // cut at column 78
            // Finding "next" in row 5 also shows that the line of 5000 characters takes one row
            // and does not wrap. Column 0 is the frame.
            EXPECT_EQ(dkt::text(1, 5, 0, 6), "\xBAnext ");          // CR LF ends the line
            EXPECT_EQ(dkt::text(1, 6, 1, 5), "     ");
            EXPECT_EQ(dkt::text(1, 7, 1, 11), "after empty");
        });
        s.esc();
        View(dir, "LONG.TXT", s);
    }
    // The empty script supplies no key, so the 0 for a missing file has to come back without one.
    dkt::install_headless({});
    EXPECT_EQ(F_VIEW(1, "C:" + dir.path().string() + "/MISSING.TXT", 0), 0);
}

TEST(TextViewer, MouseAndLineLimit) {
    dkt::TempDir dir;
    // An empty prefix makes each line's text its own number, and 25010 lines exceed the limit by
    // ten.
    dir.write("BIG.TXT", Lines(25010, ""));
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(1, 1, 72, 8), "of 25000");
        EXPECT_EQ(dkt::text(1, 24, 24, 28), " VIEW CUT AFTER 25000 LINES ");
    });
    s.click(2, 23).check([] { EXPECT_EQ(dkt::text(1, 0, 75, 5), "    2"); });  // the Down arrow
    s.click(2, 34).check([] {  // <END>
        EXPECT_EQ(dkt::text(1, 0, 75, 5), "24981");
        EXPECT_EQ(dkt::text(1, 23, 1, 6), "25000 ");
    });
    // A click takes row, then column. Column 79 is the scroll bar, and above the thumb it pages up
    // by 20: 24981 - 20 = 24961.
    s.click(10, 79).check([] { EXPECT_EQ(dkt::text(1, 0, 75, 5), "24961"); });  // above the thumb
    // The right button leaves the viewer as Esc does, with the same result of 1.
    s.right_click();
    EXPECT_EQ(View(dir, "BIG.TXT", s, true), 1);
}

// One script serves both F_SHODAT calls: the x closes the file box, F1 the directory box. The
// checks between them therefore belong to the second call.
TEST(DetailsBox, FileAndDirectory) {
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 5, 11, 13), "\xB4 FILE INFO \xC3");
        EXPECT_EQ(dkt::text(0, 6, 12, 15), "NAME:  DATA.SET");
        EXPECT_EQ(dkt::text(0, 7, 12, 16), "DATE:  02/28/94 ");
        EXPECT_EQ(dkt::text(0, 8, 12, 12), "TIME:  14:05");
        EXPECT_EQ(dkt::text(0, 9, 12, 11), "SIZE:  1234");
        EXPECT_EQ(dkt::text(0, 10, 12, 11), "ATTRIB:  32");
        EXPECT_EQ(dkt::attr(0, 5, 10), 0x17);
    });
    s.key('x');
    s.check([] {
        EXPECT_EQ(dkt::text(0, 5, 11, 18), "\xB4 DIRECTORY INFO \xC3");
        // The year is printed as years since 1900 without cutting it to two digits: 21 + 80 gives
        // 101, where the file's 14 + 80 gave 94.
        EXPECT_EQ(dkt::text(0, 7, 12, 16), "DATE:  01/02/101");
        // For a directory the size argument carries two counts, directories * 10000 + files, so
        // 20003 reads as 2 and 3.
        EXPECT_EQ(dkt::text(0, 9, 12, 8), "DIRS:  2");
        EXPECT_EQ(dkt::text(0, 10, 12, 9), "FILES:  3");
    });
    s.ext(key::F1);
    dkt::install_headless(s);
    // The page is blanked first so that the last check can compare the restored area with spaces.
    W_CLEAR(0, 0, 0, 24, 79, 7);
    // These are packed DOS values: hour << 11 and minute << 5, then years since 1980 << 9, month
    // << 5 and day. The call takes the date in the high 16 bits and the time in the low ones.
    const uint32_t t1 = (14u << 11) | (5u << 5), d1 = (14u << 9) | (2u << 5) | 28u;
    // The 2 selects the file layout and the 1 below the directory layout, the same numbers
    // F_GETDAT returns. Attribute 0x20 is printed in decimal, as 32.
    F_SHODAT(0, 5, 10, 0x17, 2, "DATA.SET", 0x20, (d1 << 16) | t1, 1234);
    const uint32_t d2 = (21u << 9) | (1u << 5) | 2u;
    F_SHODAT(0, 5, 10, 0x17, 1, "SUB", 0x10, d2 << 16, 20003);
    EXPECT_EQ(dkt::text(0, 5, 10, 23), std::string(23, ' '));  // the area is restored
}

TEST(DirectoryData, CountsSubdirectoriesAndFiles) {
    dkt::TempDir dir;
    std::filesystem::create_directories(dir.path() / "D1");
    std::filesystem::create_directories(dir.path() / "D2");
    for (const char* f : {"A", "B", "C"}) dir.write(f, "12345");
    int attrib = 0;
    uint16_t time = 0, date = 0;
    int32_t size = 0;
    EXPECT_EQ(F_GETDAT("C:" + dir.path().string(), attrib, time, date, size), 1);
    // Two directories and three files give 2 * 10000 + 3. The five bytes in each file do not enter
    // into it.
    EXPECT_EQ(size, 20003);
    // For a file the result is 2 and size is its length in bytes; a path that does not exist gives
    // 0.
    EXPECT_EQ(F_GETDAT("C:" + dir.path().string() + "/A", attrib, time, date, size), 2);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(F_GETDAT("C:" + dir.path().string() + "/NONE", attrib, time, date, size), 0);
}

namespace {

// The name is passed by reference because the dialog edits it in place, and callers check it
// afterwards.
int SaveDialog(std::string& name, dkt::Script s, int append_ok = 1, int cursor = 0) {
    dkt::install_headless(std::move(s));
    return F_TSTNAM(0, 21, 0x4F, name, "record data", cursor, append_ok, 80);
}

}  // namespace

// The results tell the caller what to do: 1 writes the file, 2 appends to it, 0 skips the save.
// Overwriting an old file gives the same 1 as a new name.
TEST(SaveDialog, NewExistingAndBadPath) {
    dkt::TempDir dir;
    const std::string d = "C:" + dir.path().string();
    dir.write("OLD.ASC", "x");
    {  // A new name returns 1 at once.
        std::string name = d + "\\NEW.ASC";
        dkt::Script s;
        s.check([] {
            EXPECT_EQ(dkt::text(0, 21, 0, 22), "Saving record data to ");
            EXPECT_EQ(dkt::text(0, 22, 0, 33), "Edit name if desired.          \xB3 ");
            EXPECT_EQ(dkt::text(0, 24, 0, 31), "<ESC>,  <RMouse> = Skip save   ");
            EXPECT_EQ(dkt::attr(0, 23, 5), 0x4F);
        });
        s.enter();
        EXPECT_EQ(SaveDialog(name, s), 1);
    }
    {  // Existing: Space edits again, Alt-Enter appends.
        std::string name = d + "\\OLD.ASC";
        dkt::Script s;
        s.enter().check([&] {
            EXPECT_EQ(dkt::trimmed_row(0, 21), name + " ALREADY EXISTS.");
            EXPECT_EQ(dkt::trimmed_row(0, 23), "<SPACE>  Change file name  \xB3    <ENTER>      Overwrite file");
            EXPECT_EQ(dkt::trimmed_row(0, 24), "<ESCape> Skip save         \xB3    <ALT ENTER>  Append file");
        });
        s.key(' ').check([] { EXPECT_EQ(dkt::text(0, 21, 0, 22), "Saving record data to "); });
        // After the Space the dialog is editing again, so a second Enter is needed to get back to
        // the question that takes Alt-Enter.
        s.enter().ext(key::AltEnter);
        EXPECT_EQ(SaveDialog(name, s), 2);
    }
    {  // Without append: Alt-Enter does nothing, Enter overwrites; Esc skips.
        std::string name = d + "\\OLD.ASC";
        dkt::Script s;
        // The row ends at the separator because the append choice is left out.
        s.enter().check([] { EXPECT_EQ(dkt::trimmed_row(0, 24), "<ESCape> Skip save         \xB3"); });
        s.ext(key::AltEnter).enter();
        EXPECT_EQ(SaveDialog(name, s, 0), 1);
        dkt::Script esc;
        esc.enter().esc();
        EXPECT_EQ(SaveDialog(name, esc, 0), 0);
        dkt::Script skip;
        skip.esc();
        EXPECT_EQ(SaveDialog(name, skip), 0);
    }
    {  // A directory that does not exist: the message, a key, editing again.
        std::string name = d + "\\NODIR\\X.ASC";
        dkt::Script s;
        s.enter().check([&] {
            // The message names the directory part alone, without X.ASC. It starts after two
            // blanks, hence the attribute check at column 2.
            EXPECT_EQ(dkt::trimmed_row(0, 21),
                      "  " + d + "\\NODIR PATH DOES NOT EXIST.  DEFINE A GOOD PATH.");
            EXPECT_EQ(dkt::attr(0, 21, 2), 0xB0);
        });
        s.key('x');
        s.check([] { EXPECT_EQ(dkt::text(0, 21, 0, 22), "Saving record data to "); });
        s.esc();
        EXPECT_EQ(SaveDialog(name, s), 0);
        EXPECT_EQ(name, d + "\\NODIR\\X.ASC");  // the buffer keeps the name after a skip
    }
}

TEST(TextViewer, Utf8TextByCellsWideCharactersNeverOverTheFrame) {
    dkt::TempDir dir;
    const std::string zhong = "\xE4\xB8\xAD";  // 中
    std::string wide_line;
    for (int i = 0; i < 40; ++i) wide_line += zhong;  // 80 cells: 39 fit in 78
    // The 77 letters fill columns 1 to 77, so the wide character would need columns 78 and 79, and
    // 79 is the frame.
    dir.write("U.TXT", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 e\xCC\x81\r\n" + wide_line + "\n" +
                           std::string(77, 'x') + zhong + "\nbad \xFF\n");
    dkt::Script s;
    s.check([zhong, wide_line] {
        EXPECT_EQ(dkt::shown(1, 4, 1, 9), "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 e\xCC\x81 ");
        // Each character is 3 bytes but 2 cells, so 78 cells hold 39 of them, or 117 bytes.
        EXPECT_EQ(dkt::shown(1, 5, 1, 78), wide_line.substr(0, 39 * 3));
        EXPECT_EQ(dkt::shown(1, 6, 77, 3), "x \xE2\x95\x91");  // a blank where 中 would cross ║
        EXPECT_EQ(dkt::shown(1, 7, 1, 5), "bad \xEF\xBF\xBD");
    });
    s.esc();
    dkt::install_headless(std::move(s));
    EXPECT_EQ(F_VIEW(1, "C:" + dir.path().string() + "/U.TXT", 0, plat::TextForm::Utf8), 1);
}

TEST(SaveDialog, Utf8NamesEditedByCharacter) {
    dkt::TempDir dir;
    const std::string d = "C:" + dir.path().string();
    const std::string theta = "\xCE\xB8";  // θ
    dir.write(theta + theta + ".ASC", "x");
    std::string name = d + "\\" + theta + theta + "X.ASC";
    dkt::Script s;
    // The cursor starts on X; Del takes it whole, leaving the existing file's name.
    const int x_at = static_cast<int>(d.size()) + 3;
    s.ext(key::Del).enter().check([&] {
        // The width is in cells: 1 for the backslash, 2 for the thetas, 4 for .ASC and 16 for the
        // message make 23.
        EXPECT_EQ(dkt::shown(0, 21, 0, static_cast<int>(d.size()) + 23),
                  d + "\\" + theta + theta + ".ASC ALREADY EXISTS.");
    });
    s.esc();
    dkt::install_headless(std::move(s));
    EXPECT_EQ(F_TSTNAM(0, 21, 0x4F, name, "record data", x_at, 1, 80, plat::TextForm::Utf8), 0);
    // The edit stays in the caller's name although the save was skipped.
    EXPECT_EQ(name, d + "\\" + theta + theta + ".ASC");
}

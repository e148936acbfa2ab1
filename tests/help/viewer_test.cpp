// The help viewer as a person sees it: the help menu, the page, scrolling by keys and
// mouse, the scroll bar, the errors and damaged help files. Help files are written by the
// tests themselves: a table of 32-bit offsets, then the topic texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "colours.h"
#include "harness.h"
#include "help/help.h"
#include "main/main.h"
#include "platform/dosfs.h"
#include "utils/utils.h"

using namespace dk;

namespace {

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A table of raw entries (for damaged files).
std::string Table(const std::vector<uint32_t>& entries) {
    std::string s;
    for (const uint32_t e : entries) put32(s, e);
    return s;
}

// A well-formed help file; an empty text gives a topic without text (entry 0).
std::string HelpFile(const std::vector<std::string>& topics) {
    std::string table, body;
    uint32_t offset = static_cast<uint32_t>(4 * (topics.size() + 1));
    for (const auto& t : topics) {
        put32(table, t.empty() ? 0 : offset);
        body += t;
        offset += static_cast<uint32_t>(t.size());
    }
    put32(table, offset);
    return table + body;
}

// n lines "LINE 1" .. "LINE n", each ending in CR LF.
std::string Lines(int n, const std::string& prefix = "LINE ") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\r\n";
    return s;
}

constexpr int kBar = 79;

int ch(int page, int row, int col) { return static_cast<uint8_t>(dkt::text(page, row, col, 1)[0]); }

class HelpViewer : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        ExitMessages().clear();
        plat::map_drive('E', dir.path().string());
        QKHelp = "E:\\DELVEKIT.HLP";
        DBHelp = "E:\\DB.HLP";
    }

    // Runs one help call on a fresh screen whose page 0 holds the caller's screen.
    void Run(int qk, int db, dkt::Script script, bool with_mouse = false) {
        backend = &dkt::install_headless(std::move(script), with_mouse);
        Mouse = with_mouse ? 1 : 0;
        M_EXIST();
        SETVMODE(3);
        SHOWSTR(0, 10, 0, 0x1F, "CALLER'S SCREEN");
        start_clock = backend->clock_ms;
        HelpScreens(qk, db);
        EXPECT_TRUE(backend->script.empty()) << backend->script.size() << " script steps left";
        EXPECT_EQ(dkt::displayed_page(), 0);
        EXPECT_TRUE(dkt::cursor(0).hidden());
        EXPECT_EQ(dkt::text(0, 10, 0, 15), "CALLER'S SCREEN");
        EXPECT_EQ(dkt::attr(0, 10, 0), 0x1F);
    }

    void WriteProgramHelp(const std::vector<std::string>& topics) const {
        dir.write("DELVEKIT.HLP", HelpFile(topics));
    }

    dkt::TempDir dir;
    plat::HeadlessBackend* backend = nullptr;
    uint64_t start_clock = 0;
};

// A text row as shown: the topic line drawn from column 2, trailing blanks removed.
std::string Row(int row, int page = 1) {
    std::string s = dkt::text(page, row, 2, 77);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
std::string TopRow(int page = 1) { return Row(4, page); }

}  // namespace

TEST_F(HelpViewer, MenuThenProgramHelpOnPageOneAndTheCallerScreenSurvives) {
    WriteProgramHelp({"", "\004<F1> opens help\r\nsecond line\r\n"});
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::displayed_page(), 1);
        EXPECT_EQ(dkt::text(1, 6, 33, 13), "Database info");
        EXPECT_EQ(dkt::text(1, 7, 33, 12), "Program info");
        EXPECT_EQ(ch(1, 5, 31), 0xC9);
        EXPECT_EQ(dkt::attr(1, 5, 31), Color1);
    }, "help menu");
    s.key('p').check([] {
        EXPECT_EQ(dkt::displayed_page(), 1);
        EXPECT_EQ(dkt::text(1, 0, 31, 13), "DELVEKIT HELP");
        EXPECT_EQ(dkt::attr(1, 0, 0), Color10);
        EXPECT_EQ(dkt::trimmed_row(1, 1),
                  "    SCROLL:  MOUSE, or \x18 <PgUp> <HOME>       <ESC>,<RMouse> - exit HELP");
        EXPECT_EQ(dkt::trimmed_row(1, 2),
                  "    INFO  :            \x19 <PgDn> <END>        <@S>    - exchange Screen");
        EXPECT_EQ(dkt::attr(1, 1, 23), Color11);  // the arrow
        EXPECT_EQ(dkt::attr(1, 1, 22), Color10);
        EXPECT_EQ(dkt::attr(1, 1, 51), Color11);  // "<R"
        EXPECT_EQ(dkt::attr(1, 2, 45), Color11);  // "<@S>"
        EXPECT_EQ(ch(1, 3, 0), 0xC9);
        EXPECT_EQ(ch(1, 24, 79), 0xBC);
        EXPECT_EQ(dkt::attr(1, 3, 0), Color14);
        // The text, its highlighted run in Color13, the rest in Color12.
        EXPECT_EQ(TopRow(), "<F1> opens help");
        EXPECT_EQ(Row(5), "second line");
        for (int c = 2; c < 6; ++c) EXPECT_EQ(dkt::attr(1, 4, c), Color13) << c;
        EXPECT_EQ(dkt::attr(1, 4, 6), Color12);
        EXPECT_EQ(dkt::attr(1, 4, 1), Color12);
        EXPECT_EQ(ch(1, 4, kBar), 0xBA);  // two lines: no scroll bar
        EXPECT_TRUE(dkt::cursor(1).hidden());
    }, "program topic 1");
    s.esc();
    Run(1, 0, s);
}

TEST_F(HelpViewer, EscInTheMenuReadsNoFile) {
    // Neither help file exists: reading one would show a message and wait for a key.
    dkt::Script s;
    s.esc();
    Run(1, 0, s);
    dkt::Script right;
    right.check([] { EXPECT_EQ(dkt::displayed_page(), 1); }).mouse(7, 40, 2);
    Run(5, 0, right, true);
}

TEST_F(HelpViewer, ClicksOutsideTheMenuDoNothing) {
    // Held and clicked again on row 1, above the menu: the menu is still open and reads
    // no file (Esc leaves it) instead of choosing the option nearest the pointer.
    dkt::Script s;
    s.mouse(1, 40, 1).mouse(1, 40, 1).mouse(1, 40, 0).tap(1, 40).tap(1, 40);
    s.check([] { EXPECT_EQ(dkt::text(1, 6, 33, 13), "Database info"); }).esc();
    Run(5, 0, s, true);
}

TEST_F(HelpViewer, TheMenuOpensOnTheSourceChosenLastTime) {
    WriteProgramHelp({"", "ONE\r\n"});
    dkt::Script first;
    first.key('p').esc();
    Run(1, 0, first);
    dkt::Script second;
    second.check([] {
        EXPECT_EQ(dkt::attr(1, 7, 34), Color12);  // the bar on "Program info"
        EXPECT_EQ(dkt::attr(1, 6, 34), Color1);
    }).enter().check([] { EXPECT_EQ(TopRow(), "ONE"); }).esc();
    Run(1, 0, second);
}

TEST_F(HelpViewer, DatabaseHelpAndAMissingDatabaseHelpFile) {
    WriteProgramHelp({"", "PROGRAM TOPIC 1\r\n"});
    dkt::Script missing;
    missing.key('d').check([] {
        EXPECT_EQ(dkt::text(1, 7, 4, 42), " NO HELP FILE AVAILABLE FOR THIS DATABASE.");
        EXPECT_EQ(dkt::attr(1, 7, 4), Color13);
        EXPECT_EQ(dkt::text(1, 23, 4, 45), " Strike any key or mouse button to continue. ");
    }).key(' ');
    Run(1, 3, missing);
    // Program help is still there through the menu.
    dkt::Script program;
    program.key('p').check([] { EXPECT_EQ(TopRow(), "PROGRAM TOPIC 1"); }).esc();
    Run(1, 3, program);
    // With the file, field topic 3 of the database.
    dir.write("DB.HLP", HelpFile({"GENERAL\r\n", "", "", "FIELD 2 OF THE DATABASE\r\n"}));
    dkt::Script db;
    db.key('d').check([] { EXPECT_EQ(TopRow(), "FIELD 2 OF THE DATABASE"); }).esc();
    Run(2, 3, db);
}

// A UTF-8 database's help is drawn as UTF-8, its highlights counted in characters; the
// program's help stays code page 437.
TEST_F(HelpViewer, Utf8DatabaseHelpIsDrawnAsUtf8) {
    DbWords = {words::TextForm::Utf8, false};
    struct Restore {
        ~Restore() { DbWords = {}; }
    } restore;
    WriteProgramHelp({"", "caf\x82\r\n"});
    dir.write("DB.HLP", HelpFile({"", "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xAC \x02\xCE\xB8\xE4\xB8\xAD" "x\r\n"}));  // ελλά θ中x
    dkt::Script db;
    db.key('d').check([] {
        EXPECT_EQ(dkt::shown(1, 4, 2, 10), "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xAC \xCE\xB8\xE4\xB8\xAD" "x ");
        EXPECT_EQ(dkt::attr(1, 4, 7), Attr(Role::HelpHighlight));  // θ
        EXPECT_EQ(dkt::attr(1, 4, 8), Attr(Role::HelpHighlight));  // 中, two cells
        EXPECT_EQ(dkt::attr(1, 4, 10), Attr(Role::HelpText));      // x
    }).esc();
    Run(1, 1, db);
    dkt::Script program;
    program.key('p').check([] { EXPECT_EQ(dkt::shown(1, 4, 2, 4), "caf\xC3\xA9"); }).esc();
    Run(1, 1, program);
}

TEST_F(HelpViewer, NoDatabaseTopicGoesStraightToProgramHelp) {
    WriteProgramHelp({"USAGE\r\n", "", "", "", "LOGIC MENU HELP\r\n", "", "", "", "EDITOR\r\n", "DIST\r\n"});
    // The first poll is the viewer's: no menu was shown.
    for (const auto& [topic, text] : {std::pair{4, "LOGIC MENU HELP"}, {8, "EDITOR"}, {9, "DIST"}}) {
        dkt::Script s;
        s.check([t = std::string(text)] {
            EXPECT_EQ(dkt::text(1, 0, 31, 13), "DELVEKIT HELP");
            EXPECT_EQ(TopRow(), t);
            EXPECT_NE(dkt::text(1, 6, 33, 13), "Database info");
        }).esc();
        Run(topic, -1, s);
    }
}

TEST_F(HelpViewer, ExactlyTwentyLinesHaveNoScrollBar) {
    WriteProgramHelp({"", Lines(20)});
    dkt::Script s;
    s.key('p').ext(79).ext(81).check([] {
        EXPECT_EQ(TopRow(), "LINE 1");
        EXPECT_EQ(Row(23), "LINE 20");
        for (int r = 4; r <= 23; ++r) {
            EXPECT_EQ(ch(1, r, kBar), 0xBA) << r;
            EXPECT_EQ(dkt::attr(1, r, kBar), Color14) << r;
        }
    }).esc();
    Run(1, 0, s);
}

TEST_F(HelpViewer, TwentyOneLinesScrollByOneAndTheThumbGoesToTheBottom) {
    WriteProgramHelp({"", Lines(21)});
    dkt::Script s;
    s.key('p').check([] {
        EXPECT_EQ(ch(1, 4, kBar), 219);  // thumb at the top
        EXPECT_EQ(ch(1, 23, kBar), 31);  // more lines follow
        EXPECT_EQ(dkt::attr(1, 23, kBar), Color13);
        EXPECT_EQ(ch(1, 5, kBar), 0xBA);
    });
    s.ext(79).check([] {
        EXPECT_EQ(TopRow(), "LINE 2");
        EXPECT_EQ(Row(23), "LINE 21");
        EXPECT_EQ(ch(1, 23, kBar), 219);
        EXPECT_EQ(dkt::attr(1, 23, kBar), Color14);
        EXPECT_EQ(ch(1, 4, kBar), 30);
        EXPECT_EQ(dkt::attr(1, 4, kBar), Color13);
        for (int r = 5; r <= 22; ++r) EXPECT_EQ(ch(1, r, kBar), 0xBA) << r;
    });
    s.ext(79).check([] { EXPECT_EQ(TopRow(), "LINE 2"); });
    s.ext(71).check([] {
        EXPECT_EQ(TopRow(), "LINE 1");
        EXPECT_EQ(Row(23), "LINE 20");
        EXPECT_EQ(ch(1, 4, kBar), 219);
        EXPECT_EQ(ch(1, 23, kBar), 31);
    }).esc();
    Run(1, 0, s);
}

TEST_F(HelpViewer, ScrollKeysMoveTheTextAndTheThumb) {
    WriteProgramHelp({"", Lines(45)});
    struct Step {
        int scan;
        const char* top;
        int thumb;  // 4 + t_line * 18 / 25 + 1, or the ends
    };
    const Step steps[] = {
        {81, "LINE 21", 19}, {80, "LINE 22", 20}, {79, "LINE 26", 23}, {80, "LINE 26", 23},
        {73, "LINE 6", 8},   {72, "LINE 5", 7},   {73, "LINE 1", 4},   {72, "LINE 1", 4},
        {81, "LINE 21", 19}, {71, "LINE 1", 4},
    };
    dkt::Script s;
    s.key('p');
    for (const Step& st : steps) {
        s.ext(st.scan).check([st] {
            EXPECT_EQ(TopRow(), st.top) << "after key " << st.scan;
            for (int r = 4; r <= 23; ++r)
                EXPECT_EQ(ch(1, r, kBar) == 219, r == st.thumb) << "row " << r << " key " << st.scan;
        });
    }
    s.ext(80).ext(80).check([] {
        // Scrolling draws each new line whole and leaves the others in place.
        for (int r = 4; r <= 23; ++r) EXPECT_EQ(Row(r), "LINE " + std::to_string(r - 1)) << r;
    });
    s.ext(59).key('x').esc();  // other keys are ignored
    Run(1, 0, s);
}

TEST_F(HelpViewer, MouseAreasScrollBarAndTheRightButton) {
    WriteProgramHelp({"", Lines(60)});
    struct Click {
        int row, col;
        const char* top;
    };
    // Starting from line 21 on top (after one PgDn), thumb at 4 + 20 * 18 / 40 + 1 = 14.
    const Click clicks[] = {
        {2, 23, "LINE 22"}, {1, 23, "LINE 21"}, {2, 27, "LINE 41"}, {1, 30, "LINE 21"},
        {2, 36, "LINE 41"}, {1, 37, "LINE 1"},  {23, kBar, "LINE 2"}, {4, kBar, "LINE 1"},
        {20, kBar, "LINE 21"}, {6, kBar, "LINE 1"}, {1, 44, "LINE 1"}, {12, 40, "LINE 1"},
    };
    dkt::Script s;
    s.key('p').ext(81);
    for (const Click& c : clicks)
        s.click(c.row, c.col).check([c] { EXPECT_EQ(TopRow(), c.top) << c.row << "," << c.col; });
    s.mouse(10, 10, 2);  // the right button is Esc
    Run(1, 0, s, true);

    dkt::Script esc_area;
    esc_area.key('p').mouse(1, 47, 1);
    Run(1, 0, esc_area, true);
}

TEST_F(HelpViewer, TapsScrollOnceEach) {
    // Press and release in one read: each tap is one click, however quick.
    WriteProgramHelp({"", Lines(60)});
    dkt::Script s;
    s.key('p').tap(2, 23).check([] { EXPECT_EQ(TopRow(), "LINE 2"); });
    s.tap(2, 23).tap(2, 23).check([] { EXPECT_EQ(TopRow(), "LINE 4"); });
    s.tap(10, 10, 2);  // a right tap is Esc
    Run(1, 0, s, true);
}

TEST_F(HelpViewer, AHeldButtonRepeatsFasterAndFaster) {
    WriteProgramHelp({"", Lines(60)});
    MouseDelay = 100;
    MouseDelayDec = 4;
    dkt::Script s;
    uint64_t before = 0;
    s.key('p').check([&] { before = backend->clock_ms; });
    s.mouse(2, 23, 1).idle(3).check([&] {
        EXPECT_EQ(TopRow(), "LINE 5");  // four polls with the button down: four lines
        EXPECT_EQ(backend->clock_ms - before, 100u + 96 + 92 + 88);
    });
    s.mouse(2, 23, 0).esc();
    Run(1, 0, s, true);
}

TEST_F(HelpViewer, AltSShowsTheCallerScreenOnPageOneOnly) {
    WriteProgramHelp({"USAGE\r\n", "TOPIC ONE\r\n"});
    dkt::Script s;
    s.key('p').ext(31).check([] {
        EXPECT_EQ(dkt::displayed_page(), 0);
        EXPECT_EQ(dkt::text(0, 0, 0, 45), " Strike any key or mouse button to continue. ");
        EXPECT_EQ(dkt::attr(0, 0, 0), Color2);
        EXPECT_EQ(dkt::text(0, 10, 0, 15), "CALLER'S SCREEN");
    }).key(' ').check([] {
        EXPECT_EQ(dkt::displayed_page(), 1);
        EXPECT_EQ(dkt::text(0, 0, 0, 6), "      ");  // the prompt's cells are restored
    });
    s.click(2, 48).check([] { EXPECT_EQ(dkt::displayed_page(), 0); }).click(5, 5);
    s.check([] { EXPECT_EQ(dkt::displayed_page(), 1); }).esc();
    Run(1, 0, s, true);

    // The start-up's help is on page 0: no Alt-S there.
    dkt::Script usage;
    usage.check([] {
        EXPECT_EQ(dkt::displayed_page(), 0);
        EXPECT_EQ(dkt::text(0, 2, 45, 4), "    ");
        EXPECT_EQ(TopRow(0), "USAGE");
    }).ext(31).check([] { EXPECT_EQ(TopRow(0), "USAGE"); }).esc();
    backend = &dkt::install_headless(usage);
    Mouse = 0;
    SETVMODE(3);
    HelpScreens(0, 0);
    EXPECT_TRUE(backend->script.empty());
}

TEST_F(HelpViewer, UsageHelpIsAlsoLeftForTheShell) {
    WriteProgramHelp({"\007delveki\001t CFGBASE DRIVE\r\n\r\n  \001\x18 scrolls   \r\n", "ONE\r\n"});
    dkt::Script s;
    s.esc();
    backend = &dkt::install_headless(s);
    Mouse = 0;
    SETVMODE(3);
    HelpScreens(0, 0);
    const std::vector<std::string> expected{"delvekit CFGBASE DRIVE", "", "  \u2191 scrolls"};
    EXPECT_EQ(ExitMessages(), expected);

    // Without the help file the shell gets the message instead.
    ExitMessages().clear();
    QKHelp = "E:\\NONE.HLP";
    dkt::Script key;
    key.key(' ');
    dkt::install_headless(key);
    HelpScreens(0, 0);
    const std::vector<std::string> message{"NO HELP FILE AVAILABLE FOR THIS DATABASE."};
    EXPECT_EQ(ExitMessages(), message);

    // Help on page 1 leaves nothing for the shell.
    ExitMessages().clear();
    QKHelp = "E:\\DELVEKIT.HLP";
    dkt::Script esc;
    esc.esc();
    dkt::install_headless(esc);
    HelpScreens(1, -1);
    EXPECT_TRUE(ExitMessages().empty());
}

TEST_F(HelpViewer, TopicsWithoutTextAndTheirNeighbours) {
    // Topic 1 has text; 2 and 3 have none, so topic 1 ends where topic 4 begins.
    WriteProgramHelp({"ZERO\r\n", "ONE A\r\nONE B\r\n", "", "", "FOUR\r\n"});
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(TopRow(), "ONE A");
        EXPECT_EQ(Row(5), "ONE B");
        EXPECT_EQ(Row(6), "");
    }).esc();
    Run(1, -1, s);
    dkt::Script none;
    none.check([] {
        EXPECT_EQ(dkt::text(1, 7, 4, 36), " NO HELP INFORMATION FOR THIS TOPIC.");
        EXPECT_EQ(dkt::attr(1, 7, 4), Color13);
        EXPECT_EQ(dkt::text(1, 23, 4, 45), " Strike any key or mouse button to continue. ");
        EXPECT_EQ(dkt::text(1, 0, 31, 13), std::string(13, ' '));  // no heading
    }).key('x');
    Run(3, -1, none);
}

TEST_F(HelpViewer, LineEndsOfEveryKind) {
    // CR LF is one line end; a lone CR or LF ends a line too; a last line may lack one.
    WriteProgramHelp({"", "A\r\nB\rC\nD\n\nF"});
    dkt::Script s;
    s.check([] {
        const char* rows[] = {"A", "B", "C", "D", "", "F", ""};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(Row(4 + i), rows[i]) << i;
        EXPECT_EQ(ch(1, 4, kBar), 0xBA);
    }).esc();
    Run(1, -1, s);
}

TEST_F(HelpViewer, ALineWiderThanTheViewerIsCutAt77) {
    const std::string wide = std::string(76, 'w') + "\003XYZ tail\r\n";  // 84 shown, X is the 77th
    WriteProgramHelp({"", "ok\r\n" + wide + std::string(100, 'v') + "\r\nlast\r\n"});
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(Row(4), "ok");
        EXPECT_EQ(dkt::text(1, 5, 2, 77), std::string(76, 'w') + "X");
        EXPECT_EQ(dkt::attr(1, 5, 78), Color13);  // the cut keeps the highlight
        EXPECT_EQ(ch(1, 5, kBar), 0xBA);          // the frame is whole
        EXPECT_EQ(dkt::text(1, 6, 2, 77), std::string(77, 'v'));
        EXPECT_EQ(Row(7), "last");
    }).esc();
    Run(1, -1, s);
}

TEST_F(HelpViewer, LimitsOfATopicThatStillFit) {
    // 511 lines, and a line of 77 visible characters with highlight count bytes.
    std::string wide = "\007" + std::string(7, 'H') + std::string(70, 'w') + "\r\n";
    WriteProgramHelp({"", wide + Lines(510)});
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(Row(4), std::string(7, 'H') + std::string(70, 'w'));
        EXPECT_EQ(ch(1, 4, kBar), 219);
    }).ext(79).check([] { EXPECT_EQ(Row(23), "LINE 510"); }).esc();
    Run(1, -1, s);
}

TEST_F(HelpViewer, DamagedHelpFilesGiveAMessageNotACrash) {
    const std::string text = "TEXT\r\n";
    struct Case {
        const char* what;
        std::string file;
        int topic;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"start past the end", Table({0, 5000, 6000}) + text, 1,
         " HELP FILE DAMAGED:  TOPIC 1 LIES PAST THE END OF THE FILE."},
        {"end past the end", Table({0, 12, 5000}) + text + text, 1,
         " HELP FILE DAMAGED:  TOPIC 1 RUNS PAST THE END OF THE FILE."},
        {"no end entry", Table({0, 16, 0, 0}) + text, 1,
         " HELP FILE DAMAGED:  TOPIC 1 HAS NO END ENTRY IN THE TOPIC TABLE."},
        {"last topic without end", Table({0, 12, 18}) + text + text, 2,
         " HELP FILE DAMAGED:  TOPIC 2 HAS NO END ENTRY IN THE TOPIC TABLE."},
        {"start inside the table", Table({0, 4, 20}) + text + text, 1,
         " HELP FILE DAMAGED:  TOPIC 1 STARTS INSIDE THE TOPIC TABLE."},
        {"end before start", Table({0, 16, 22, 18}) + text + text, 2,
         " HELP FILE DAMAGED:  TOPIC 2 ENDS BEFORE IT BEGINS."},
        {"topic too long", Table({0, 12, 12 + 65536}) + std::string(65536, 'x'), 1,
         " HELP FILE DAMAGED:  TOPIC 1 IS LONGER THAN 65535 BYTES."},
        {"too many lines", HelpFile({"", Lines(512)}), 1,
         " HELP FILE DAMAGED:  TOPIC 1 HAS MORE THAN 511 LINES."},
        {"topic beyond the table", HelpFile({text}), 5, " NO HELP INFORMATION FOR THIS TOPIC."},
        {"table shorter than the topic", Table({8}), 3, " NO HELP INFORMATION FOR THIS TOPIC."},
        {"empty file", "", 1, " NO HELP INFORMATION FOR THIS TOPIC."},
        {"empty topic", Table({0, 12, 12}), 1, " NO HELP INFORMATION FOR THIS TOPIC."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("DELVEKIT.HLP", c.file);
        dkt::Script s;
        const bool damaged = c.message.find("DAMAGED") != std::string::npos;
        s.check([&c, damaged] {
            // The message is cut to fit inside the box.
            EXPECT_EQ(dkt::text(1, 7, 4, 74), c.message.substr(0, 74) +
                                                  std::string(74 - std::min<size_t>(74, c.message.size()), ' '));
            if (damaged) {
                EXPECT_EQ(dkt::text(1, 9, 4, 21), " FILE E:\\DELVEKIT.HLP");
            }
            EXPECT_EQ(ch(1, 7, kBar), 0xBA);
        }).key(' ');
        Run(c.topic, -1, s);
    }
}

TEST_F(HelpViewer, TheUsageTopicWithoutTextIsReportedToo) {
    // On page 0 a zero entry must not make the viewer read the table as text.
    WriteProgramHelp({"", "ONE\r\n"});
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::displayed_page(), 0);
        EXPECT_EQ(dkt::text(0, 7, 4, 36), " NO HELP INFORMATION FOR THIS TOPIC.");
    }).key(' ');
    backend = &dkt::install_headless(s);
    Mouse = 0;
    SETVMODE(3);
    HelpScreens(0, 0);
    EXPECT_TRUE(backend->script.empty());
    const std::vector<std::string> message{"NO HELP INFORMATION FOR THIS TOPIC."};
    EXPECT_EQ(ExitMessages(), message);
}

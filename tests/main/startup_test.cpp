// Start-up: the configuration file and the command line become the session state.
#include <gtest/gtest.h>

#include <fstream>

#include "harness.h"
#include "main/main.h"
#include "utils/utils.h"

using namespace dk;

namespace {

// Runs start-up alone; the exit status it ended with, or -1 when it completed.
int start(const std::vector<std::string>& args, dkt::Script script = {}) {
    // StartUp can already ask for keys, on the index warning page and in the usage help, so the
    // script has to be in place before it runs.
    dkt::install_headless(std::move(script));
    // Session state is global and several tests start more than once, so each run must first drop
    // what the previous one left.
    ResetSession();
    // Emptied for each run so that size(), front entries and back() in a test describe the latest
    // start alone.
    ExitMessages().clear();
    try {
        // Element 0 stands for the program's own path, as in argv; callers pass just the words
        // that follow it.
        std::vector<std::string> full{"C:\\DK\\DELVEKIT"};
        full.insert(full.end(), args.begin(), args.end());
        StartUp(full);
        // Reached when StartUp returns normally. The tests expect 1 for a configuration or file
        // error and 2 for a refused command line, so -1 cannot be confused with either. Exceptions
        // other than ProgramExit, such as ScriptExhausted, pass through to the caller.
        return -1;
    } catch (const plat::ProgramExit& e) {
        return e.status;
    }
}

// Tests search this row with find() instead of comparing it whole, because centring leaves blanks
// in front of the message.
std::string centred_message() { return dkt::trimmed_row(0, 0); }

}  // namespace

// Several values are stored differently from how the file writes them: block counts and the first
// number of a format triple come out one lower, and field names come out padded.
TEST(StartUp, ReadsPathsFieldsIndexesAndFormats) {
    dkt::TempDir dir;
    dkt::CfgContents layout;
    layout.index_lines = {"TITLE~ 3 3 13 5 100 200 300 0", "YEAR~ 1 2 20 4 0 0 0 1"};
    // Words after the type letter must be passed over, so the Year line has to read the same as
    // one ending at N.
    layout.field_lines = {"Title~ 80 A", "Year~ 4 N ignored rest"};
    // A format's numbers may run on to the next line: "1 50 10" after the line break is the third
    // triple of "Short list" and lands in BFData[0][6] to [8].
    layout.formats = {"Short list~ 1 1 40 2 45 4\n 1 50 10", "Second~ 2 1 4"};
    dkt::write_cfg(dir, "DB", layout);
    ASSERT_EQ(start({"DB", dkt::drive_arg(dir)}), -1);
    EXPECT_EQ(DbName[1], "E:\\POST.DAT");
    EXPECT_EQ(DbName[4], "E:\\RECS.DAT");
    EXPECT_EQ(DBHelp, "E:\\DB.HLP");
    EXPECT_EQ(YearFile, "E:\\DB.YRS");
    EXPECT_EQ(DB_Title, "TEST DATABASE");
    ASSERT_EQ(NumIndexes, 2);
    EXPECT_EQ(Index[0].Name, "TITLE");
    EXPECT_EQ(Index[0].Type, '3');
    EXPECT_EQ(Index[0].LV2NumBlks, 2);
    EXPECT_EQ(Index[0].LV3Addr, 100u);
    EXPECT_EQ(Index[0].MainOffset, 300u);
    EXPECT_EQ(Index[1].Type, '1');
    EXPECT_EQ(Index[1].DataFieldNum, 1);
    ASSERT_EQ(NumFields, 2);
    // Field names are filled with blanks to 14 characters, here 5 letters and 9 blanks, while
    // index names above stay as written.
    EXPECT_EQ(Fields[0].Name, "Title         ");
    EXPECT_EQ(Fields[1].Name, "Year          ");
    EXPECT_EQ(Fields[1].Type, 'N');
    EXPECT_EQ(Fields[1].Selected[0], 0x10);
    EXPECT_EQ(BFHdrs[0], "Short list");
    // Triple k occupies elements 3k to 3k+2. Its first number counts from 1 in the file and from 0
    // in memory, so 1 becomes 0 here and the 2 of "Second" becomes 1.
    EXPECT_EQ(BFData[0][0], 0);
    EXPECT_EQ(BFData[0][5], 4);
    EXPECT_EQ(BFData[0][6], 0);
    EXPECT_EQ(BFData[0][8], 10);
    // Element 9 is the first one past the three triples given; unused elements must read as zero.
    EXPECT_EQ(BFData[0][9], 0);
    EXPECT_EQ(BFHdrs[1], "Second");
    EXPECT_EQ(BFData[1][0], 1);
    EXPECT_EQ(MouseDelayDec, 4);
    EXPECT_EQ(WorkBuffer[0].size(), 64496u);
    EXPECT_EQ(Buffers, 4);
}

// Looking for a fifth triple must not eat into the heading that follows, so the second heading is
// compared whole.
TEST(StartUp, FourTriplesThenTheNextHeadingIntact) {
    dkt::TempDir dir;
    dkt::CfgContents layout;
    layout.formats = {"One~ 1 1 10 1 12 10 1 24 10 1 36 10", "Two heading~ 1 1 5"};
    dkt::write_cfg(dir, "DB", layout);
    ASSERT_EQ(start({"DB", dkt::drive_arg(dir)}), -1);
    // The third number of each unused triple, elements 14, 17 and so on up to 29, must be zero.
    // The fourth triple is the last one used, with its third number in element 11.
    for (int k = 4; k < 10; ++k) EXPECT_EQ(BFData[0][static_cast<size_t>(3 * k + 2)], 0);
    EXPECT_EQ(BFData[0][11], 10);
    EXPECT_EQ(BFHdrs[1], "Two heading");
}

TEST(StartUp, DroppedIndexWarningPage) {
    dkt::TempDir dir;
    dkt::CfgContents layout;
    // A block count of 0 drops GONE, while KEPT has 4 and survives.
    layout.index_lines = {"GONE~ 3 0 13 5 0 0 0 0", "KEPT~ 3 4 13 5 0 0 0 0"};
    dkt::write_cfg(dir, "DB", layout);
    dkt::Script s;
    // The checks are queued ahead of the space key, so they look at the warning page while StartUp
    // is still waiting on it.
    s.check([] {
        EXPECT_EQ(dkt::text(0, 0, 10, 49), "WARNING:  THE FOLLOWING INDEXES WILL NOT BE USED.");
        EXPECT_EQ(dkt::text(0, 3, 0, 4), "GONE");
        EXPECT_EQ(dkt::attr(0, 3, 0), 0x17);
        EXPECT_EQ(dkt::text(0, 24, 10, 8), " Strike ");
    }).key(' ');
    ASSERT_EQ(start({"DB", dkt::drive_arg(dir)}, s), -1);
    ASSERT_EQ(NumIndexes, 1);
    // The dropped entry leaves no gap: KEPT, second in the file, becomes Index[0], and its block
    // count of 4 is stored as 3.
    EXPECT_EQ(Index[0].Name, "KEPT");
    EXPECT_EQ(Index[0].LV2NumBlks, 3);
}

// Names fill rows 3 to 23, which is 21 of them, D0 to D20. The next one, D21, returns to row 3 at
// column 16.
TEST(StartUp, TwentySecondDroppedIndexStartsTheSecondColumn) {
    dkt::TempDir dir;
    dkt::CfgContents layout;
    layout.index_lines.clear();
    for (int i = 0; i < 22; ++i) layout.index_lines.push_back("D" + std::to_string(i) + "~ 3 0 13 5 0 0 0 0");
    // One usable index is needed for start-up to complete; with every index dropped it ends in a
    // fatal message instead.
    layout.index_lines.push_back("KEPT~ 3 2 13 5 0 0 0 0");
    dkt::write_cfg(dir, "DB", layout);
    dkt::Script s;
    s.check([] {
        EXPECT_EQ(dkt::text(0, 23, 0, 3), "D20");
        EXPECT_EQ(dkt::text(0, 3, 16, 3), "D21");
    }).key(' ');
    EXPECT_EQ(start({"DB", dkt::drive_arg(dir)}, s), -1);
}

// Each case changes one thing in an otherwise default configuration. The 513-entry cases are one
// past the limit of 512 that the message names.
TEST(StartUp, FatalMessagesOfTheConfiguration) {
    struct Case {
        const char* what;
        std::function<void(dkt::CfgContents&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"every index dropped", [](dkt::CfgContents& s) { s.index_lines = {"A~ 3 0 13 5 0 0 0 0"}; },
         "INDEXING ERROR IN CONFIGURATION FILE"},
        {"513 fields",
         [](dkt::CfgContents& s) { s.field_lines.assign(513, "F~ 1 A"); },
         "TOO MANY DATA FIELDS (MAX = 512)"},
        {"513 indexes",
         [](dkt::CfgContents& s) { s.index_lines.assign(513, "I~ 3 2 13 5 0 0 0 0"); },
         "TOO MANY INDEXED FIELDS (MAX = 512)"},
        {"bad command in the file", [](dkt::CfgContents& s) { s.commands = "/M=0\n"; },
         "CFG FILE ERROR:  COMMAND LINE PORTION"},
    };
    for (const auto& c : cases) {
        dkt::TempDir dir;
        dkt::CfgContents layout;
        c.change(layout);
        dkt::write_cfg(dir, "DB", layout);
        dkt::Script s;
        // This case alone passes through the warning page for dropped indexes before the fatal
        // message, so it alone needs a key.
        if (std::string(c.what) == "every index dropped") s.key(' ');
        EXPECT_EQ(start({"DB", dkt::drive_arg(dir)}, s), 1) << c.what;
        EXPECT_NE(centred_message().find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(dkt::attr(0, 0, 39), 0xCF) << c.what;
        ASSERT_FALSE(ExitMessages().empty()) << c.what;
    }
}

// Every command goes through both routes, the configuration file and the command line. A refusal
// ends with status 1 from the file and 2 from the command line.
TEST(StartUp, CommandsFromTheFileAndTheCommandLine) {
    struct Case {
        const char* command;
        bool accepted;
    };
    // The refusals mark the bounds: /M takes 1 to 1000, /L=8 and /N=13 are too high. Letters may
    // be in either case, /b may carry trailing characters, and a number ends at its first
    // non-digit. An empty number is refused for /M but accepted for /L.
    const Case cases[] = {{"/M=0", false},  {"/M=1001", false}, {"/L=8", false},  {"/N=13", false},
                          {"/X=1", false},  {"-B", false},      {"/M=", false},   {"/b", true},
                          {"/Bxyz", true},  {"/M=250", true},   {"/L=7", true},   {"/N=0", true},
                          {"/D=;", true},   {"/P=C:\\OUT", true}, {"/g=x", true},
                          {"/M=100x", true}, {"/N=3\x1A", true}, {"/L=", true},   {"/M=x", false}};
    for (const auto& c : cases) {
        dkt::TempDir dir;
        dkt::CfgContents layout;
        // The command is followed by a line end and the end-of-file byte, neither of which may be
        // taken as part of a command.
        layout.commands = std::string(c.command) + "\n\x1A";
        dkt::write_cfg(dir, "DB", layout);
        EXPECT_EQ(start({"DB", dkt::drive_arg(dir)}), c.accepted ? -1 : 1) << c.command;
        // The file goes back to its defaults so that the second start judges the command line
        // argument alone.
        dkt::write_cfg(dir, "DB", dkt::CfgContents{});
        dkt::Script leave_help;  // a rejected argument shows the usage help
        if (!c.accepted) leave_help.esc();
        EXPECT_EQ(start({"DB", dkt::drive_arg(dir), c.command}, leave_help), c.accepted ? -1 : 2)
            << c.command;
    }
}

TEST(StartUp, SettingsAfterCommands) {
    dkt::TempDir dir;
    dkt::write_cfg(dir, "DB", dkt::CfgContents{});
    ASSERT_EQ(start({"DB", dkt::drive_arg(dir), "/M=250", "/b", "/P=C:\\OUT", "/D=;", "/N=3"}), -1);
    EXPECT_EQ(MouseDelay, 250);
    EXPECT_EQ(MouseDelayDec, 10);
    EXPECT_EQ(Mono, 1);
    // /b also changes the colours: 0x70 is reverse video and 0x07 plain light grey on black in the
    // PC text attribute scheme.
    EXPECT_EQ(Color5, 0x70);
    EXPECT_EQ(Color4, 0x07);
    EXPECT_EQ(OutPath, "C:\\OUT");
    EXPECT_EQ(DelimChar, ';');
    EXPECT_EQ(FD_NameLen, 3);
}

// "/B" is accepted, so the message has to name the word that failed and not simply the first one
// given.
TEST(StartUp, ARefusedCommandWordIsNamedForTheShell) {
    dkt::TempDir dir;
    dkt::write_cfg(dir, "DB", dkt::CfgContents{});
    dkt::Script leave_help;
    leave_help.esc();
    EXPECT_EQ(start({"DB", dkt::drive_arg(dir), "/B", "/Q"}, leave_help), 2);
    ASSERT_FALSE(ExitMessages().empty());
    EXPECT_EQ(ExitMessages().back(), "the command \"/Q\" is not accepted: the third character of a command must be \"=\"");
    dkt::Script again;
    again.esc();
    EXPECT_EQ(start({"DB", dkt::drive_arg(dir), "/M=0"}, again), 2);
    EXPECT_EQ(ExitMessages().back(), "the command \"/M=0\" is not accepted: the number must be from 1 to 1000");
}

// The database's text form comes from its configuration file; on the command line the
// same words are refused, since they describe the files rather than the session.
TEST(StartUp, TextFormFromTheConfigurationFileOnly) {
    struct Case {
        const char* commands;
        bool accepted;
        words::WordRule text;
    };
    // A default WordRule equals the result of no commands at all and of /A=FOLD. Words and values
    // are read in either case, /A=KEEP sets the second member, and of two /E commands the later
    // one wins.
    const Case cases[] = {
        {"", true, {}},
        {"/E=UTF-8", true, {words::TextForm::Utf8, false}},
        {"/e=utf-8 /a=keep", true, {words::TextForm::Utf8, true}},
        {"/E=UTF-8 /E=CP437", true, {words::TextForm::Cp437, false}},
        {"/A=FOLD", true, {}},
        {"/E=UTF8", false, {}},
        {"/E=", false, {}},
        {"/A=YES", false, {}},
    };
    for (const auto& c : cases) {
        dkt::TempDir dir;
        dkt::CfgContents layout;
        layout.commands = c.commands;
        dkt::write_cfg(dir, "DB", layout);
        EXPECT_EQ(start({"DB", dkt::drive_arg(dir)}), c.accepted ? -1 : 1) << c.commands;
        // After a refusal DbWords is not examined, since start-up ended before a session existed.
        if (c.accepted) {
            EXPECT_EQ(DbWords, c.text) << c.commands;
        }
    }
    dkt::TempDir dir;
    dkt::write_cfg(dir, "DB", dkt::CfgContents{});
    dkt::Script leave_help;
    leave_help.esc();
    EXPECT_EQ(start({"DB", dkt::drive_arg(dir), "/E=UTF-8"}, leave_help), 2);
    ASSERT_FALSE(ExitMessages().empty());
    EXPECT_EQ(ExitMessages().back(),
              "the command \"/E=UTF-8\" is not accepted: it describes the database's text, which only its "
              "configuration file gives");
}

TEST(StartUp, NumbersAreTheirLeadingDigits) {
    dkt::TempDir dir;
    dkt::CfgContents layout;
    layout.commands = "/M=100x /N=3\x1A";  // the file ends with the end-of-file byte
    dkt::write_cfg(dir, "DB", layout);
    ASSERT_EQ(start({"DB", dkt::drive_arg(dir)}), -1);
    EXPECT_EQ(MouseDelay, 100);
    EXPECT_EQ(FD_NameLen, 3);
}

// Start-up does not stop at the first file that fails to open: both missing files are reported
// before it exits.
TEST(StartUp, MissingFilesAreNamedOnTheirRows) {
    dkt::TempDir dir;
    dkt::CfgContents layout;
    layout.create_files = false;
    dkt::write_cfg(dir, "DB", layout);
    dir.write("POST.DAT", "");
    dir.write("RECS.DAT", "");
    EXPECT_EQ(start({"DB", dkt::drive_arg(dir)}), 1);
    // Each file keeps its own row whichever others fail: POST.DAT has row 10, LV2.DAT row 11 and
    // LV3.DAT row 12. Row 10 stays blank here because POST.DAT exists.
    EXPECT_EQ(dkt::trimmed_row(0, 11), "          PROBLEM OPENING FILE E:\\LV2.DAT");
    EXPECT_EQ(dkt::trimmed_row(0, 12), "          PROBLEM OPENING FILE E:\\LV3.DAT");
    EXPECT_EQ(dkt::trimmed_row(0, 10), "");
    EXPECT_EQ(ExitMessages().size(), 2u);
    // The copy for the shell says where on this machine the file was looked for.
    const std::string host = dir.path().string();
    EXPECT_EQ(ExitMessages()[0], "PROBLEM OPENING FILE E:\\LV2.DAT (tried " + host + "/LV2.DAT)");

    // The configuration file is looked for in the current directory, not on the drive given. The
    // expected path therefore holds only while dir is the current directory.
    EXPECT_EQ(start({"NOSUCH", dkt::drive_arg(dir)}), 1);
    EXPECT_EQ(dkt::trimmed_row(0, 10), "          PROBLEM OPENING FILE NOSUCH.cfg");
    EXPECT_EQ(ExitMessages().back(),
              "PROBLEM OPENING FILE NOSUCH.cfg (looked for in the current directory: " + host + "/NOSUCH.cfg)");

    // DB.cfg is still found, as the drive letter applies to the database files; those fail because
    // Q has no directory behind it.
    EXPECT_EQ(start({"DB", "Q"}), 1);
    EXPECT_EQ(dkt::trimmed_row(0, 10), "          PROBLEM OPENING FILE Q:\\POST.DAT");
    EXPECT_EQ(ExitMessages()[0], "PROBLEM OPENING FILE Q:\\POST.DAT (drive Q: is not mapped to a directory)");
}

TEST(StartUp, DatabaseFilesMatchWithoutRegardToCase) {
    dkt::TempDir dir;
    dkt::CfgContents layout;
    layout.create_files = false;
    dkt::write_cfg(dir, "DB", layout);
    // None of these spellings need match the configuration's, so on a case-sensitive host the
    // lookup itself has to ignore case.
    for (const char* f : {"post.dat", "Lv2.Dat", "LV3.DAT", "recs.DAT"}) dir.write(f, "");
    EXPECT_EQ(start({"DB", dkt::drive_arg(dir)}), -1);
}

TEST(StartUp, DamagedOrOverlongConfigurationsAreRefused) {
    // Six paths ended by tildes come first: four data files, the help file and the year file. The
    // next line counts fields, indexes and formats in that order, so "1 2 0" promises two indexes
    // where one follows. The long name has 15 characters and the long path 81.
    const std::pair<const char*, std::string> cases[] = {
        {"ends after the paths", "\\A~\\B~\\C~\\D~\\E.HLP~\\F~\n"},
        {"ends inside the index lines", "\\A~\\B~\\C~\\D~\\E.HLP~\\F~\n1 2 0\nT~\nIX~ 3 2 13 5 0 0 0 0\n"},
        {"ends inside the field lines", "\\A~\\B~\\C~\\D~\\E.HLP~\\F~\n3 1 0\nT~\nIX~ 3 2 13 5 0 0 0 0\nF1~ 5 A\n"},
        {"a long index name", "\\A~\\B~\\C~\\D~\\E.HLP~\\F~\n1 1 0\nT~\nABCDEFGHIJKLMNO~ 3 2 13 5 0 0 0 0\nF~ 1 A\n"},
        {"a long path", "\\" + std::string(80, 'P') + "~\\B~\\C~\\D~\\E.HLP~\\F~\n"},
        {"six browse formats", "\\A~\\B~\\C~\\D~\\E.HLP~\\F~\n1 1 6\nT~\n"},
        {"a block count out of range", "\\A~\\B~\\C~\\D~\\E.HLP~\\F~\n1 1 0\nT~\nIX~ 3 99999 13 5 0 0 0 0\nF~ 1 A\n"},
        {"no tilde at all", std::string(5000, 'x')},
        {"empty", ""},
    };
    for (const auto& [what, cfg] : cases) {
        dkt::TempDir dir;
        dir.write("DB.cfg", cfg);
        // The four data files exist, so a refusal comes from the configuration's contents and not
        // from a file that would not open.
        for (const char* f : {"A", "B", "C", "D"}) dir.write(f, "");
        EXPECT_EQ(start({"DB", dkt::drive_arg(dir)}), 1) << what;
        ASSERT_FALSE(ExitMessages().empty()) << what;
    }
}

TEST(StartUp, UsageExitWithTooFewArguments) {
    EXPECT_EQ(start({}, dkt::Script().esc()), 2);
    // A database name without a drive is still too few arguments.
    EXPECT_EQ(start({"DB"}, dkt::Script().esc()), 2);
    EXPECT_EQ(dkt::cursor(0).row, 23);
    EXPECT_EQ(dkt::cursor(0).col, 0);
    EXPECT_FALSE(dkt::cursor(0).hidden());
}

TEST(StartUp, ProgramHelpFileBesideTheProgram) {
    dkt::TempDir dir;
    dkt::write_cfg(dir, "DB", dkt::CfgContents{});
    ASSERT_EQ(start({"DB", dkt::drive_arg(dir)}), -1);
    EXPECT_GE(QKHelp.size(), 13u);
    // The 13 characters are the backslash, the eight letters of the name and ".HLP". Just the
    // ending is compared, so the directory in front is left open.
    EXPECT_EQ(QKHelp.substr(QKHelp.size() - 13), "\\DELVEKIT.HLP");
}

TEST(StartUp, MemoryMessagesWhenTheTablesOrBuffersCannotBeHad) {
    dkt::TempDir dir;
    dkt::write_cfg(dir, "DB", dkt::CfgContents{});
    // A limit of 1 byte fails at the index tables. 64 KB gets past them but cannot hold the four
    // working buffers of 64496 bytes, 257984 in all.
    const std::pair<size_t, const char*> cases[] = {
        {1, "NOT ENOUGH MEMORY TO INDEX RECORDS"},
        {64 * 1024, "NOT ENOUGH MEMORY FOR WORKING BUFFERS"},
    };
    for (const auto& [limit, message] : cases) {
        StartUpMemoryLimit = limit;
        EXPECT_EQ(start({"DB", dkt::drive_arg(dir)}), 1) << message;
        // The limit is global, so it is lifted straight after the run, before later starts could
        // meet it.
        StartUpMemoryLimit = 0;
        EXPECT_NE(centred_message().find(message), std::string::npos) << centred_message();
    }
}

// Whatever the damage, start-up may end in two ways: it completes with consistent tables, or it
// exits with status 1.
TEST(StartUp, DamagedConfigurationsNeverCrash) {
    dkt::TempDir dir;
    dkt::CfgContents layout;
    layout.index_lines = {"TITLE~ 3 3 13 5 100 200 300 0", "YEAR~ 1 2 20 4 0 0 0 1"};
    layout.field_lines = {"Title~ 80 A", "Year~ 4 N"};
    layout.formats = {"Short~ 1 1 40 2 45 4", "Second~ 2 1 4"};
    layout.commands = "/M=200 /N=5\n";
    dkt::write_cfg(dir, "DB", layout);
    std::ifstream in(dir.path() / "DB.cfg", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t seed = 12345;
    // A linear congruential generator on a fixed seed, so a failing round can be repeated. The low
    // bits of such a generator have short cycles, hence the shift; the comma makes the shifted
    // value the result.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    for (int round = 0; round < 400; ++round) {
        std::string cfg = good;
        const int edits = 1 + static_cast<int>(next() % 4);
        // Edits pile up within a round. A cut at position 0 empties the text, and the loop must
        // then stop because the next position is taken modulo its size.
        for (int e = 0; e < edits && !cfg.empty(); ++e) {
            const size_t at = next() % cfg.size();
            switch (next() % 4) {
                case 0: cfg[at] = static_cast<char>(next()); break;
                case 1: cfg.erase(at, 1 + next() % 8); break;
                // The six characters inserted are ones that carry meaning in the file, such as the
                // tilde that ends a name, digits, blanks and line ends.
                case 2: cfg.insert(at, std::string(1 + next() % 40, static_cast<char>("~9 \n-x"[next() % 6]))); break;
                case 3: cfg.resize(at); break;
            }
        }
        dir.write("DB.cfg", cfg);
        dkt::Script keys;
        for (int k = 0; k < 4; ++k) keys.key(27);  // for warning pages and usage help
        // Running out of keys means start-up was waiting for more than four. That becomes -2,
        // which the check below rejects along with the round number.
        const int status = [&] {
            try {
                return start({"DB", dkt::drive_arg(dir)}, keys);
            } catch (const plat::ScriptExhausted&) {
                return -2;
            }
        }();
        // Status 2 would be wrong here, because the command line itself is good in every round.
        EXPECT_TRUE(status == -1 || status == 1) << "round " << round << " status " << status;
        if (status == -1) {
            EXPECT_GT(NumIndexes, 0);
            EXPECT_LE(NumIndexes, kMaxIndexes);
            EXPECT_EQ(static_cast<size_t>(NumFields), Fields.size());
        }
    }
}

// The output menus, the file-name dialog and the writing, as a person sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <sys/resource.h>

#include "outfixture.h"
#include "out/out.h"
#include "writer/recordwriter.h"
#include "platform/pckeys.h"
#include "show/show.h"
#include "utils/utils.h"

using namespace dk;

namespace {

namespace fs = std::filesystem;

// Opened in binary so that carriage returns and line feeds compare byte for byte. A file that does
// not exist reads as an empty string, which then fails the comparison.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string IdTexts(const std::vector<int>& ids) {
    std::string s;
    for (int i : ids) s += ot::IdRecordText("R" + std::to_string(i));
    return s;
}

// Each record has only field 0, the ID field of the table set in SetUp, with the texts R1, R2 and
// so on.
std::vector<ot::Record> IdRecords(int n) {
    std::vector<ot::Record> records;
    for (int i = 1; i <= n; ++i) records.push_back({{0, "R" + std::to_string(i)}});
    return records;
}

// Each test builds a script of keys and checks and then plays it with Run. Checks inside the
// script see the screen at that step, whereas those after Run see what Output left behind.
class OutputScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        ResetOutput();
        SetDefaultColours();
        ot::SetFields({"ID"});
    }
    void TearDown() override {
        ResetOutput();
        ResetSession();
        // The environment belongs to the whole process, so a print command set by one test would
        // otherwise reach the next.
        unsetenv("DELVEKIT_PRINTER");
    }
    // Runs the output; at_delay sees the screen during each timed notice.
    static void Run(dkt::Script s, std::span<uint8_t> record = {}, int start = 0,
                    std::function<void()> at_delay = {}, bool with_mouse = false) {
        auto& backend = dkt::install_headless(std::move(s), with_mouse);
        // M_EXIST is asked only after the backend is installed, as the mouse belongs to that
        // backend.
        Mouse = with_mouse ? static_cast<int16_t>(M_EXIST()) : 0;
        // Only delays of 2000 ms count as notices; other waits pass without calling at_delay.
        if (at_delay) backend.on_delay = [at_delay](unsigned ms) {
            if (ms == 2000) at_delay();
        };
        // A known blank screen lets the tests recognise a restored area by its blanks.
        W_CLEAR(0, 0, 0, 24, 79, Color7);
        EXPECT_EQ(Output(start, record), 0);
    }
    // The menu strip takes columns 65 to 79, so 15 characters reach the right edge.
    static std::string Strip(int row) { return dkt::text(0, row, 65, 15); }
};

}  // namespace

// Goes through the three menus by their hot keys and checks each on the way. The second part shows
// that the name is remembered and that appending keeps the first output.
TEST_F(OutputScreenTest, AllHitsAllFieldsToTheProposedFile) {
    ot::HitFiles files(IdRecords(3));
    const std::string dir = plat::to_dos_path(files.dir.path().string());
    dkt::Script s;
    s.check([] {
        EXPECT_NE(Strip(0).find("RECORD"), std::string::npos);
        EXPECT_EQ(dkt::text(0, 1, 67, 3), "All");
        EXPECT_EQ(dkt::text(0, 2, 67, 6), "Tagged");
        EXPECT_EQ(dkt::text(0, 3, 67, 4), "eXit");
        // The option starts at column 67 with "e", which puts the X at 68.
        EXPECT_EQ(dkt::attr(0, 3, 68), Color2);  // the hot X
        EXPECT_EQ(dkt::attr(0, 12, 70), Color1);  // the strip below is cleared
    });
    s.key('a').check([] { EXPECT_NE(Strip(3).find("DATA FIELDS"), std::string::npos); });
    s.key('a').check([] { EXPECT_NE(Strip(10).find("DESTINATION"), std::string::npos); });
    s.key('f').check([&] {
        EXPECT_EQ(dkt::trimmed_row(0, 21), "Saving record data to " + dir + "\\OUTPUT.ASC");
        // The prompt is 22 characters long and one more column is the backslash. With a directory
        // of 10 characters the cursor stands at column 33.
        EXPECT_EQ(dkt::cursor(0).col, 22 + static_cast<int>(dir.size()) + 1);  // on the O
    });
    s.enter().check([] {  // written; the DESTINATION menu again
        EXPECT_NE(Strip(10).find("DESTINATION"), std::string::npos);
        EXPECT_EQ(dkt::text(0, 21, 0, 6), std::string(6, ' '));  // the dialog's rows restored
    });
    s.key('x');
    Run(s);
    EXPECT_EQ(Slurp(files.dir.path() / "OUTPUT.ASC"), IdTexts({1, 2, 3}));
    EXPECT_EQ(FileName, dir + "\\OUTPUT.ASC");
    EXPECT_EQ(dkt::text(0, 0, 65, 15), std::string(15, ' '));  // the strip restored

    // The next output proposes the same name; Alt-Enter appends to it.
    dkt::Script again;
    again.key('a').key('a').key('f');
    // A remembered name opens with the cursor on its last character, not at the start of the file
    // part.
    again.check([] { EXPECT_EQ(dkt::cursor(0).col, 22 + static_cast<int>(FileName.size()) - 1); });
    // Enter accepts the name; as the file now exists, a further key decides what happens to it,
    // and Alt-Enter appends.
    again.enter().ext(key::AltEnter).key('x');
    Run(again);
    EXPECT_EQ(Slurp(files.dir.path() / "OUTPUT.ASC"), IdTexts({1, 2, 3, 1, 2, 3}));
}

// One click on an option chooses it, a tap included (as the output help says); the right
// button goes back to the previous menu.
TEST_F(OutputScreenTest, TheMouseChoosesOptionsAndGoesBack) {
    ot::HitFiles files(IdRecords(2));
    dkt::Script s;
    // Mouse positions are row, then column: row 1 is All in the RECORD menu.
    s.tap(1, 70).idle().check([] { EXPECT_NE(Strip(3).find("DATA FIELDS"), std::string::npos); });
    s.click(4, 70).idle().check([] { EXPECT_NE(Strip(10).find("DESTINATION"), std::string::npos); });
    s.right_click(12, 70).idle().check([] {
        EXPECT_EQ(Strip(10), std::string(15, ' '));  // DESTINATION closed
        EXPECT_NE(Strip(3).find("DATA FIELDS"), std::string::npos);
    });
    s.tap(4, 70).idle().check([] { EXPECT_NE(Strip(10).find("DESTINATION"), std::string::npos); });
    s.click(11, 70).idle().check([] { EXPECT_EQ(dkt::text(0, 21, 0, 22), "Saving record data to "); });
    s.enter().check([] { EXPECT_NE(Strip(10).find("DESTINATION"), std::string::npos); });
    s.tap(13, 70).idle();  // eXit
    Run(s, {}, 0, {}, true);
    // Run set the global from the backend; it is cleared again once the mouse script is over.
    Mouse = 0;
    EXPECT_EQ(Slurp(files.dir.path() / "OUTPUT.ASC"), IdTexts({1, 2}));
}

TEST_F(OutputScreenTest, TaggedRecords) {
    ot::HitFiles files(IdRecords(20));
    {  // None tagged: the NO RECORDS box, then RECORD again.
        dkt::Script s;
        s.key('t').check([] {
            EXPECT_EQ(dkt::attr(0, 12, 67), Color1);
            EXPECT_NE(Strip(0).find("RECORD"), std::string::npos);
        });
        s.esc();
        // The callback's checks prove nothing if no notice appears, so the calls are counted and
        // tested after the run.
        int shown = 0;
        Run(s, {}, 0, [&] {
            ++shown;
            EXPECT_EQ(dkt::text(0, 12, 66, 11), " NO RECORDS");
            EXPECT_EQ(dkt::text(0, 13, 66, 10), " CURRENTLY");
            EXPECT_EQ(dkt::text(0, 14, 66, 10), " SELECTED.");
            // Adding 128 sets the blink bit of the text attribute; the mask keeps the sum within
            // one byte.
            EXPECT_EQ(dkt::attr(0, 12, 67), (Color13 + 128) & 0xFF);
        });
        EXPECT_EQ(shown, 1);
    }
    // The tag table is indexed by hit number starting at 1, so these are R7 and R19.
    RecTag[7] = 0x10;
    RecTag[19] = 0x10;
    dkt::Script s;
    s.check([] { EXPECT_EQ(dkt::attr(0, 2, 69), Color12); });  // the bar opens on Tagged
    // With the bar already on Tagged, the first Enter chooses it without its hot key.
    s.enter().key('a').key('f').enter().check([] {
        EXPECT_EQ(dkt::text(0, 22, 65, 15), std::string(15, ' '));  // the count area restored
    });
    s.key('x');
    Run(s);
    EXPECT_EQ(Slurp(files.dir.path() / "OUTPUT.ASC"), IdTexts({7, 19}));
}

TEST_F(OutputScreenTest, CountsAndFailuresOnScreen) {
    ot::HitFiles files(IdRecords(40000));
    // A hit entry is 8 bytes, so 128,000 of the 320,000 bytes remain. That is exactly two of the
    // writer's blocks of 8,000 entries, and the third block cannot be read.
    files.dir.write("leftside.gbg", Slurp(files.dir.path() / "leftside.gbg").substr(0, 8 * 16000));
    dkt::Script s;
    s.key('a').key('a').key('f').enter().key('x');
    int shown = 0;
    Run(s, {}, 0, [&] {
        // 16,000 records written, then the hit file ends: said, with the count written.
        ++shown;
        EXPECT_EQ(dkt::text(0, 22, 65, 15), " RECORD 16000  ");
        EXPECT_EQ(dkt::text(0, 23, 65, 15), "     OF 40000  ");
        EXPECT_EQ(dkt::text(0, 16, 66, 7), " CANNOT");
        EXPECT_EQ(dkt::text(0, 18, 66, 10), " HIT FILE.");
    });
    EXPECT_EQ(shown, 1);
    std::vector<int> first(16000);
    for (int i = 0; i < 16000; ++i) first[size_t(i)] = i + 1;
    // What was written before the failure stays in the file, and it agrees with the count on the
    // screen.
    EXPECT_EQ(Slurp(files.dir.path() / "OUTPUT.ASC"), IdTexts(first));
}

// Ctrl-C during a long output stops the writing at once (the records written stay in the
// file) and the next input poll ends the program, as during a search.
TEST_F(OutputScreenTest, CtrlCStopsALongOutput) {
    ot::HitFiles files(IdRecords(20000));
    dkt::Script s;
    s.key('a').key('a').key('f').check([] {
        dynamic_cast<plat::HeadlessBackend&>(plat::backend()).stop_after_checks = 3;
    });
    s.enter();
    int notices = 0;
    auto& backend = dkt::install_headless(std::move(s));
    backend.on_delay = [&](unsigned ms) { notices += ms == 2000; };
    W_CLEAR(0, 0, 0, 24, 79, Color7);
    try {
        Output(0, {});
        ADD_FAILURE() << "the output did not end the program";
    } catch (const plat::ProgramExit& e) {
        EXPECT_EQ(e.status, 130);
    }
    EXPECT_EQ(notices, 0);  // no failure box
    EXPECT_EQ(Slurp(files.dir.path() / "OUTPUT.ASC"), IdTexts({1, 2, 3, 4}));
}

TEST_F(OutputScreenTest, CouldNotOpenShowsTheName) {
    ot::HitFiles files(IdRecords(1));
    FileName = "NODIR\\X.ASC";  // no drive letter: the dialog does not test the directory
    dkt::Script s;
    s.key('a').key('a').key('f').enter().check([] {
        EXPECT_EQ(dkt::trimmed_row(0, 21), "  COULD NOT OPEN NODIR\\X.ASC");
    });
    // Any key leaves the message and returns to the dialog, so the name can be corrected; Escape
    // then goes back to DESTINATION.
    s.key(' ').check([] { EXPECT_EQ(dkt::text(0, 21, 0, 22), "Saving record data to "); });
    s.esc().key('x');
    Run(s);
}

TEST_F(OutputScreenTest, Printer) {
    ot::HitFiles files(IdRecords(2));
    const fs::path printed = files.dir.path() / "PRINTED";
    // The records reach the command on its standard input, and tee stores them where the test can
    // read them.
    setenv("DELVEKIT_PRINTER", ("tee " + printed.string()).c_str(), 1);
    dkt::Script s;
    s.key('a').key('a').key('p').key('x');
    Run(s);
    EXPECT_EQ(Slurp(printed), IdTexts({1, 2}));

    // A print command that fails: said after the writing, whether or not it read.
    setenv("DELVEKIT_PRINTER", "false", 1);
    dkt::Script failing;
    failing.key('a').key('a').key('p').key('x');
    std::string last;
    // The text is overwritten at each notice, so the last one counts. An earlier notice is
    // possible, because "false" ends without reading and writing to it may fail first.
    Run(failing, {}, 0, [&] { last = dkt::text(0, 16, 66, 9) + dkt::text(0, 17, 66, 10); });
    EXPECT_EQ(last, " PRINTER  REPORTED ");

    // A command that does not exist gets a different notice from one that ran and failed, and it
    // is shown just once.
    setenv("DELVEKIT_PRINTER", "/nonexistent/printer-command", 1);
    dkt::Script fails;
    fails.key('a').key('a').key('p').key('x');
    int shown = 0;
    Run(fails, {}, 0, [&] {
        ++shown;
        EXPECT_EQ(dkt::text(0, 21, 67, 7), " CANNOT");
        EXPECT_EQ(dkt::text(0, 23, 67, 9), " PRINTER.");
    });
    EXPECT_EQ(shown, 1);
}

TEST_F(OutputScreenTest, CurrentRecordFromTheFullDisplay) {
    ot::SetFields({"ID", "TEXT"});
    ot::HitFiles files(IdRecords(5));
    std::string rec = fmt::EncodeRecord({{0, "R3"}, {1, "a parser"}});
    std::vector<uint8_t> copy(rec.begin(), rec.end());
    // Entry 1 holds the letter that marker byte 1 stands for, which is how the output can put it
    // back.
    HiliteChar[1] = 'p';
    // "a parser" ends the record and "parser" has six letters, so six bytes from the end is its p.
    copy[copy.size() - 6] = 1;  // the full display's marker on the p of "parser"
    dkt::Script s;
    s.check([] {
        EXPECT_NE(Strip(3).find("DATA FIELDS"), std::string::npos);
        EXPECT_EQ(Strip(0).find("RECORD"), std::string::npos);  // no RECORD menu
    });
    s.key('a').key('f').enter().key('x');
    // A start of 1 with a record skips the RECORD menu and writes that record alone, although the
    // hit file holds five.
    Run(s, copy, 1);
    EXPECT_EQ(Slurp(files.dir.path() / "OUTPUT.ASC"), "ID          R3\r\nTEXT        a parser\r\n\r\n");
    EXPECT_EQ(copy[copy.size() - 6], 'p');  // the copy has its letter back
    dkt::Script esc;
    esc.esc();  // Escape in DATA FIELDS leaves
    Run(esc, copy, 1);
}

TEST_F(OutputScreenTest, SelectedFieldsOnly) {
    ot::SetFields({"ID", "TEXT"});
    std::vector<ot::Record> records;
    for (int i = 1; i <= 3; ++i) records.push_back({{0, "R" + std::to_string(i)}, {1, "text"}});
    ot::HitFiles files(records);
    dkt::Script s;
    s.key('a').key('s').check([] { EXPECT_NE(Strip(6).find("SELECTION"), std::string::npos); });
    // N starts with nothing marked, Down moves from ID to TEXT, Ins marks it and Enter accepts.
    s.key('n').ext(key::Down).ext(key::Ins).enter();  // a new selection: TEXT only
    s.check([] { EXPECT_NE(Strip(10).find("DESTINATION"), std::string::npos); });
    s.key('f').enter().key('x');
    Run(s);
    EXPECT_EQ(Slurp(files.dir.path() / "OUTPUT.ASC"), std::string("TEXT        text\r\n\r\n") +
                                                          "TEXT        text\r\n\r\n" +
                                                          "TEXT        text\r\n\r\n");
}

TEST_F(OutputScreenTest, AFullDiskIsSaidWithTheCountWritten) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ot::HitFiles files(IdRecords(5));
    // The path maps to the Linux device /dev/full, which can be opened but refuses every write for
    // lack of space.
    FileName = "C:\\dev\\full";  // every write fails as on a full disk
    dkt::Script s;
    // The first Enter accepts the name and the second agrees to overwrite, as the device counts as
    // an existing file.
    s.key('a').key('a').key('f').enter().enter().key('x');  // overwrite "the existing file"
    std::vector<std::string> notices;
    Run(s, {}, 0, [&] {
        notices.push_back(dkt::text(0, 16, 66, 7) + dkt::text(0, 17, 66, 10) + "|" +
                          dkt::text(0, 22, 65, 15));
    });
    ASSERT_FALSE(notices.empty());
    // The count is of records that really went out, so it stays at 0 when the first write fails.
    EXPECT_EQ(notices.front(), " CANNOT WRITE THE| RECORD 0      ");
}

TEST_F(OutputScreenTest, ARecordCutShortByTheDiskIsTakenOff) {
    ot::HitFiles files(IdRecords(20));  // 18 or 19 bytes each
    // The file may not grow past 100 bytes: the sixth record cannot go out whole.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Records R1 to R5 take 18 bytes each, 90 in all, and the sixth would end at 108, so only 10
    // of its bytes fit. Only the soft limit is lowered, which lets the old value be set again
    // without privileges.
    small.rlim_cur = 100;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the program can handle.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    dkt::Script s;
    s.key('a').key('a').key('f').enter().key('x');
    Run(s);
    // Restored straight after the run, before the checks, because the limit holds for every file
    // the process writes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    // The partial sixth record must be gone, leaving the file at 90 bytes and not at the limit of
    // 100.
    EXPECT_EQ(Slurp(files.dir.path() / "OUTPUT.ASC"), IdTexts({1, 2, 3, 4, 5}));
}

TEST_F(OutputScreenTest, TheRecordFileIsNeverTheOutput) {
    ot::HitFiles files(IdRecords(3));
    const fs::path record_file = files.dir.path() / "REC.DAT";
    const std::string before = Slurp(record_file);
    fs::create_symlink(record_file, files.dir.path() / "LINK.ASC");
    for (const char* name : {"REC.DAT", "LINK.ASC"}) {
        SCOPED_TRACE(name);
        FileName = plat::to_dos_path((files.dir.path() / name).string());
        dkt::Script s;
        s.key('a').key('a').key('f').enter().enter();  // the name, then "overwrite"
        s.check([] { EXPECT_EQ(dkt::trimmed_row(0, 21), "  CANNOT WRITE OVER THE RECORD FILE OF THE DATABASE"); });
        s.key(' ').check([] {  // the dialog again, with the name as it stands
            EXPECT_EQ(dkt::trimmed_row(0, 21).rfind("Saving record data to ", 0), 0u);
        });
        s.esc().key('x');
        Run(s);
        EXPECT_EQ(Slurp(record_file), before);
    }
}

// delvekit-search as a user runs it, on a small database built in the test: what it does
// when its output cannot be written, when files are damaged or in the way, when it is
// interrupted, and when two runs share a directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

using dkt::ReadFile;
using dkt::WriteFile;

struct ToolRun {
    int status = -1;  // the exit status; 128 + n for signal n
    std::string out, err;
};

class BatchToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dkbuild::DbDefinition def;
        def.title = "BATCH TOOL TEST";
        def.base = "DB";
        def.fields = {{"ID", 8, 'A', ""}, {"Text", 300, 'A', ""}, {"Span", 9, 'A', ""}, {"Category", 30, 'A', ""}};
        def.indexes = {{"WORDS", '3', {1}, dkbuild::TermMode::Words, {}, -2, ""},
                       {"ID", '3', {0}, dkbuild::TermMode::Whole, {}, -2, ""},
                       {"year_table", '1', {2}, dkbuild::TermMode::Years, {}, -2, ""},
                       {"CATEGORY", '3', {3}, dkbuild::TermMode::Whole, {}, -2, ""}};
        def.formats = {{"ID", {{1, 1, 8}, {2, 10, 60}}}};
        def.year_table = dkbuild::YearTableDef{2};
        def.help_general = "Batch tool test database.";
        static const char* const kWords[] = {"ARC", "BOW", "CUP", "DIE", "EEL", "FIG", "GNU", "HUT"};
        static const char* const kCategories[] = {"COMPANY", "LANGUAGE", "OPERATING SYSTEM", "PROTOCOL"};
        std::vector<dkbuild::Record> recs;
        for (int i = 0; i < 2000; ++i) {  // the records of a search fill a pipe
            std::string text;
            for (int k = 0; k < 6 + i % 7; ++k) text += std::string(k ? " " : "") + kWords[(i * 7 + k * 3) % 8];
            const int y = 1990 + i % 8;
            char id[8];
            std::snprintf(id, sizeof id, "R%03d", i);
            recs.push_back({{{0, id}, {1, text}, {2, std::to_string(y) + "-" + std::to_string(y + i % 3)},
                             {3, kCategories[i % 4]}},
                            ""});
        }
        const auto result = dkt::build_checked(def, recs, dir_.path().string());
        ASSERT_TRUE(result.ok) << result.error;
    }

    // Runs delvekit-search with the arguments (shell words) in the database's directory;
    // redirect, when given, replaces the capture of standard output.
    ToolRun Search(const std::string& args, const std::string& redirect = {}) const {
        const char* bin = std::getenv("DELVEKIT_BIN");
        const fs::path err = dir_.path() / "stderr.txt";
        const std::string cmd = "cd '" + dir_.path().string() + "' && '" + std::string(bin ? bin : "bin") +
                                "/delvekit-search' DB E=. " + args + " 2>'" + err.string() + "' " + redirect;
        ToolRun r;
        std::FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
        const int st = ::pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        r.err = ReadFile(err);
        fs::remove(err);
        return r;
    }

    fs::path Path(const std::string& name) const { return dir_.path() / name; }

    // Files of the directory whose names begin with prefix.
    std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
        return out;
    }

    dkt::TempDir dir_;
};

// ---------------------------------------------------------------- standard output

TEST_F(BatchToolTest, WriteErrorsOnStandardOutputFail) {
    ASSERT_EQ(Search("--query WORDS=ARC --addresses").status, 0);
    for (const char* args : {"--query WORDS=ARC --addresses", "--query WORDS=ARC", "--terms WORDS",
                             "--list-indexes", "--query WORDS=ARC --output -"}) {
        const ToolRun r = Search(args, ">/dev/full");
        EXPECT_EQ(r.status, 1) << args << ": " << r.err;
        EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << args << ": " << r.err;
    }
}

// ---------------------------------------------------------------- files of its own

TEST_F(BatchToolTest, RunsUseHitFilesOfTheirOwnAndLeaveNone) {
    // A program's hit files in the same directory are left as they are.
    WriteFile(Path("leftside.gbg"), "the program's result");
    WriteFile(Path("riteside.gbg"), "the program's last set");
    const ToolRun r = Search("--query 'WORDS=ARC OR WORDS=BOW' --addresses --output OUT.ASC");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("leftside.gbg")), "the program's result");
    EXPECT_EQ(ReadFile(Path("riteside.gbg")), "the program's last set");
    EXPECT_TRUE(FilesStartingWith(".delvekit-search").empty());

    // Runs side by side in one directory each write their own result.
    const char* const queries[] = {"WORDS=ARC", "WORDS=BOW", "WORDS=CUP NOT WORDS=ARC", "CATEGORY=COMPANY",
                                   "WORDS=DIE OR WORDS=EEL", "year_table=1993..1995", "WORDS=FIG AND WORDS=GNU",
                                   "CATEGORY=LANGUAGE OR WORDS=HUT"};
    std::string together;
    for (size_t i = 0; i < std::size(queries); ++i) {
        const ToolRun alone = Search("--query '" + std::string(queries[i]) + "' --output ALONE" + std::to_string(i));
        ASSERT_EQ(alone.status, 0) << queries[i] << ": " << alone.err;
        together += "'" + std::string(std::getenv("DELVEKIT_BIN") ? std::getenv("DELVEKIT_BIN") : "bin") +
                    "/delvekit-search' DB E=. --query '" + queries[i] + "' --output BOTH" + std::to_string(i) +
                    " >/dev/null 2>&1 & ";
    }
    ASSERT_EQ(std::system(("cd '" + dir_.path().string() + "' && for round in 1 2 3; do " + together +
                           "wait; done").c_str()),
              0);
    for (size_t i = 0; i < std::size(queries); ++i)
        EXPECT_EQ(ReadFile(Path("BOTH" + std::to_string(i))), ReadFile(Path("ALONE" + std::to_string(i)))) << queries[i];
    EXPECT_TRUE(FilesStartingWith(".delvekit-search").empty());
}

// ---------------------------------------------------------------- files that stay

TEST_F(BatchToolTest, NoOutputReplacesAFileOfTheDatabase) {
    fs::create_symlink(Path("DB.REC"), Path("LINK.ASC"));
    fs::create_hard_link(Path("DB.PST"), Path("HARD.ASC"));
    WriteFile(Path("leftside.gbg"), "a program's result");
    const char* const targets[] = {"DB.REC", "DB.PST", "DB.LV2", "DB.LV3", "DB.cfg", "DB.HLP",
                                   "DB.YRS", "./DB.REC", "LINK.ASC", "HARD.ASC", "leftside.gbg"};
    for (const char* target : targets) {
        const std::string before = ReadFile(Path(target));
        for (const std::string& option : {std::string("--output "), std::string("--save ")}) {
            const ToolRun r = Search("--query WORDS=ARC " + option + target);
            EXPECT_EQ(r.status, 1) << option << target;
            EXPECT_NE(r.err.find("will not write over"), std::string::npos) << option << target << ": " << r.err;
            EXPECT_EQ(ReadFile(Path(target)), before) << option << target;
        }
    }
}

TEST_F(BatchToolTest, AFailedWriteLeavesTheOldFile) {
    WriteFile(Path("OLD.ASC"), "the old output");
    // Writes past 8 KiB fail as on a full disk: the hit files fit, the records do not.
    const std::string query = "CATEGORY=COMPANY";
    const ToolRun count = Search("--query '" + query + "'");
    ASSERT_EQ(count.status, 0);
    ASSERT_LT(std::stoi(count.out) * 8, 8192);
    ASSERT_GT(std::stoi(count.out) * 20, 8192);
    const char* bin = std::getenv("DELVEKIT_BIN");
    const int st = std::system(("cd '" + dir_.path().string() + "' && ulimit -f 8 && '" + (bin ? bin : "bin") +
                                "/delvekit-search' DB E=. --query '" + query + "' --output OLD.ASC >/dev/null 2>&1")
                                   .c_str());
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_EQ(ReadFile(Path("OLD.ASC")), "the old output");
    EXPECT_TRUE(FilesStartingWith(".OLD.ASC").empty());
    EXPECT_TRUE(FilesStartingWith(".delvekit-search").empty());
}

// ---------------------------------------------------------------- signals

// A signal while the records go to a pipe that nobody reads: the run stops, says so and
// leaves none of its files.
TEST_F(BatchToolTest, ASignalDuringOutputEndsTheRunCleanly) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        int out[2], err[2];
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        const char* bin = std::getenv("DELVEKIT_BIN");
        const std::string exe = std::string(bin ? bin : "bin") + "/delvekit-search";
        const std::string query = "WORDS=ARC OR WORDS=BOW OR WORDS=CUP OR WORDS=DIE";
        std::vector<std::string> args{exe, "DB", "E=.", "--query", query, "--output", "-"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // The records fill the pipe: once some have arrived the run is writing.
        char buf[4096];
        ASSERT_GT(::read(out[0], buf, sizeof buf), 0);
        ::kill(pid, sig);
        while (::read(out[0], buf, sizeof buf) > 0) {
        }
        std::string said;
        for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
        ::close(out[0]);
        ::close(err[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        EXPECT_NE(said.find("interrupted"), std::string::npos) << said;
        EXPECT_TRUE(FilesStartingWith(".delvekit-search").empty());
    }
}

// ---------------------------------------------------------------- damaged files

TEST_F(BatchToolTest, ADamagedYearTableFailsTheSearch) {
    const ToolRun sound = Search("--query year_table=1992..1993");
    ASSERT_EQ(sound.status, 0) << sound.err;
    ASSERT_GT(std::stoi(sound.out), 0);
    std::string table = ReadFile(Path("DB.YRS"));
    ASSERT_GT(table.size(), 200u);
    table.resize(table.size() / 2);
    WriteFile(Path("DB.YRS"), table);
    // The check file finds the table cut...
    ASSERT_TRUE(fs::exists(Path("DB.CRC")));
    const ToolRun checked = Search("--query year_table=1992..1993");
    EXPECT_EQ(checked.status, 1) << checked.out;
    EXPECT_NE(checked.err.find("E:\\DB.YRS DOES NOT MATCH ITS CHECK FILE E:\\DB.CRC: ITS SIZE DIFFERS"), std::string::npos)
        << checked.err;
    // ... and, made anew for the cut table, the search finds it damaged.
    ASSERT_TRUE(dkbuild::write_check_file(Path("DB.cfg").string(), dir_.path().string()).ok);
    const ToolRun r = Search("--query year_table=1992..1993");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("YEARTABLE FILE IS DAMAGED"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// ---------------------------------------------------------------- what is not a file

// A FIFO or a device where a file is wanted is refused at once, never waited on or read
// without end (a guard of 20 s stands for "forever").
TEST_F(BatchToolTest, AFifoOrADeviceIsNoFile) {
    ASSERT_EQ(::mkfifo(Path("FIFO").c_str(), 0600), 0);
    ASSERT_EQ(Search("--query WORDS=ARC --save Q.SET").status, 0);
    const char* bin = std::getenv("DELVEKIT_BIN");
    const std::string tools = bin ? bin : "bin";
    const auto run = [&](const std::string& setup, const std::string& command) {
        const std::string cmd = "cd '" + dir_.path().string() + "' && " + setup + " timeout 20 " + command +
                                " >ERR 2>&1; echo $?";
        std::FILE* p = ::popen(cmd.c_str(), "r");
        char buf[64] = {};
        const size_t n = p ? std::fread(buf, 1, sizeof buf - 1, p) : 0;
        if (p) ::pclose(p);
        return std::make_pair(std::atoi(std::string(buf, n).c_str()), ReadFile(Path("ERR")));
    };
    for (const char* thing : {"FIFO", "/dev/zero"}) {
        SCOPED_TRACE(thing);
        const std::string link = "ln -sf " + std::string(thing) + " ";
        // As the configuration file.
        auto [status, err] = run(link + "X.cfg &&", "'" + tools + "/delvekit-search' X E=. --list-indexes");
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
        std::tie(status, err) = run(link + "X.cfg &&", "'" + tools + "/delvekit-build' check X.cfg");
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
        // As the search-set file.
        std::tie(status, err) = run(link + "S.SET &&", "'" + tools + "/delvekit-search' DB E=. S.SET");
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
    }
    // As a database file: the record file replaced by a FIFO.
    fs::rename(Path("DB.REC"), Path("REC.KEPT"));
    ASSERT_EQ(::mkfifo(Path("DB.REC").c_str(), 0600), 0);
    auto [status, err] = run("", "'" + tools + "/delvekit-search' DB E=. --list-indexes");
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
    std::tie(status, err) = run("", "'" + tools + "/delvekit-build' check DB.cfg");
    EXPECT_EQ(status, 1) << err;
}

// ---------------------------------------------------------------- paths beneath the drive

// Every path of the configuration stays beneath the drive's directory: ".." stops there,
// and a symbolic link that leads out of it names nothing, for the program and the checker.
TEST_F(BatchToolTest, PathsStayBeneathTheDrive) {
    const fs::path outside = dir_.path().parent_path() / (dir_.path().filename().string() + "-outside");
    fs::create_directories(outside);
    WriteFile(outside / "SECRET.HLP", "not the database's");
    const std::string cfg = ReadFile(Path("DB.cfg"));
    const size_t help = cfg.find("\\DB.HLP~");
    ASSERT_NE(help, std::string::npos);
    const auto with_help = [&](const std::string& path) {
        WriteFile(Path("DB.cfg"), cfg.substr(0, help) + path + cfg.substr(help + 7));
        return dkbuild::check_database(Path("DB.cfg").string(), dir_.path().string());
    };
    const auto said = [](const dkbuild::CheckReport& r) {
        std::string all;
        for (const auto& p : r.problems) all += p + "\n";
        return all;
    };
    // Climbing out: the help file is looked for beneath the drive, where there is none.
    const std::string climb = "\\..\\..\\..\\" + outside.filename().string() + "\\SECRET.HLP";
    auto report = with_help(climb);
    EXPECT_NE(said(report).find("help file: " + Path(outside.filename().string()).string() + "/SECRET.HLP cannot be read"),
              std::string::npos)
        << said(report);
    // A symbolic link inside the drive to a directory outside it.
    fs::create_directory_symlink(outside, Path("OUT"));
    report = with_help("\\OUT\\SECRET.HLP");
    EXPECT_NE(said(report).find("help file"), std::string::npos) << said(report);
    // The program opens no database file through such a link, and opens one through a
    // link that stays inside.
    WriteFile(Path("DB.cfg"), cfg);
    fs::rename(Path("DB.REC"), outside / "DB.REC");
    fs::create_symlink(outside / "DB.REC", Path("DB.REC"));
    ToolRun r = Search("--query WORDS=ARC");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("PROBLEM OPENING FILE E:\\DB.REC"), std::string::npos) << r.err;
    fs::remove(Path("DB.REC"));
    fs::create_directories(Path("SUB"));
    fs::rename(outside / "DB.REC", Path("SUB/DB.REC"));
    fs::create_symlink("SUB/DB.REC", Path("DB.REC"));
    r = Search("--query WORDS=ARC");
    EXPECT_EQ(r.status, 0) << r.err;
    fs::remove_all(outside);
}

// ---------------------------------------------------------------- set files

TEST_F(BatchToolTest, ASetFileIsBorneOutByTheIndexOrRefused) {
    ASSERT_EQ(Search("--query 'WORDS=ARC NOT WORDS=BOW' --save Q.SET").status, 0);
    const std::string saved = ReadFile(Path("Q.SET"));
    const ToolRun sound = Search("Q.SET");
    ASSERT_EQ(sound.status, 0) << sound.err;
    // The first set's count, then its address, changed.
    const size_t line = saved.find("\"WORDS\"");
    ASSERT_NE(line, std::string::npos);
    std::istringstream fields(saved.substr(line, saved.find('\n', line) - line));
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    ASSERT_EQ(f.size(), 13u);  // name, number, field, two terms, type, search type, 6 numbers
    const auto with = [&](size_t field, long delta) {
        std::vector<std::string> g = f;
        g[field] = std::to_string(std::stol(g[field]) + delta);
        std::string l;
        for (const auto& w : g) l += w + " ";
        return saved.substr(0, line) + l + saved.substr(saved.find('\n', line));
    };
    for (const auto& [what, text] : {std::pair{"a count of 600", with(7, 600)}, {"an address 8 bytes off", with(9, 8)}}) {
        WriteFile(Path("BAD.SET"), text);
        const ToolRun r = Search("BAD.SET");
        EXPECT_EQ(r.status, 1) << what << ": " << r.out;
        EXPECT_NE(r.err.find("not a valid search-set file: set 1: "), std::string::npos) << what << ": " << r.err;
    }
    // Fifteen sets: the last, a NOT, would be left out.
    std::string fifteen = saved;
    const std::string not_line = saved.substr(saved.rfind("\"WORDS\""));
    for (int i = 0; i < 13; ++i) fifteen += not_line;
    WriteFile(Path("MANY.SET"), fifteen);
    const ToolRun many = Search("MANY.SET");
    EXPECT_EQ(many.status, 1) << many.out;
    EXPECT_NE(many.err.find("holds 15 sets; a query holds at most 14"), std::string::npos) << many.err;
}

// ---------------------------------------------------------------- typed queries

TEST_F(BatchToolTest, ARangeMayQuoteItsHighEndAlone) {
    const ToolRun quoted = Search("--query 'CATEGORY=COMPANY..\"OPERATING SYSTEM\"'");
    EXPECT_EQ(quoted.status, 0) << quoted.err;
    const ToolRun both = Search("--query '\"CATEGORY\"=\"COMPANY\"..\"OPERATING SYSTEM\"'");
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(quoted.out, both.out);
    EXPECT_EQ(std::stoi(quoted.out), 1500);  // three of the four categories
    const ToolRun years = Search("--query 'year_table=1992..\"1993\"'");
    EXPECT_EQ(years.status, 0) << years.err;
    EXPECT_EQ(years.out, Search("--query year_table=1992..1993").out);
}

TEST_F(BatchToolTest, AReversedRangeIsSaidOnStandardError) {
    const ToolRun r = Search("--query 'CATEGORY=\"OPERATING SYSTEM\"..COMPANY'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::stoi(r.out), 1500);
    EXPECT_NE(r.err.find("runs backwards"), std::string::npos) << r.err;
}

}  // namespace

// The configuration file: one reader for the program and delvekit-build. The same files
// go to the program's start-up and to the checker (library and `delvekit-build check`),
// which must refuse exactly the same ones; and what the builder writes reads back intact.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <sys/wait.h>

#include "dkbuild.h"
#include "formats/config.h"
#include "harness.h"
#include "main/main.h"

namespace {

// Six paths, each ended by a tilde. Raw cases go on with the line of counts, in the order fields,
// indexes, browse formats: "1 2 0" promises one field, two indexes and no format.
const std::string kPaths = "\\A~\\B~\\C~\\D~\\E.HLP~\\F~\n";

// The program's verdict: true when start-up refuses the configuration. Batch start-up
// runs as the batch tool runs it, with no display back-end, and says why it refuses.
bool ProgramRefuses(const dkt::TempDir& dir) {
    // The cases share one process, so the back-end, the session and the old messages are reset
    // first; otherwise a message from an earlier case could pass for this one's.
    plat::set_backend(nullptr);
    dk::ResetSession();
    dk::ExitMessages().clear();
    try {
        dk::StartUpBatch({"C:\\DK\\DELVEKIT", "DB", dkt::drive_arg(dir)});
        // Only ProgramExit counts as a refusal; another exception leaves this function and fails
        // the test.
        return false;
    } catch (const plat::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
        EXPECT_FALSE(dk::ExitMessages().empty());
        return true;
    }
}

// delvekit-search on the configuration: its exit status (-1 for a signal) and standard
// error.
std::pair<int, std::string> SearchToolRun(const dkt::TempDir& dir) {
    const char* bin = std::getenv("DELVEKIT_BIN");
    // The order of the redirections matters: standard error is first pointed at the pipe, then
    // standard output is thrown away. The other way round, both would be lost.
    const std::string cmd = "cd '" + dir.path().string() + "' && " + std::string(bin ? bin : "bin") +
                            "/delvekit-search DB E=. --list-indexes 2>&1 >/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    std::string err;
    std::array<char, 4096> buf{};
    // Reads to the end before pclose, so the tool is not cut off while still writing. When popen
    // fails the loop is skipped and the status becomes -1.
    for (size_t n; p && (n = fread(buf.data(), 1, buf.size(), p)) > 0;) err.append(buf.data(), n);
    const int st = p ? pclose(p) : -1;
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, err};
}

// delvekit-build check run as a program: it names the configuration file first when it
// refuses it.
bool CheckCommandRefuses(const dkt::TempDir& dir) {
    const char* bin = std::getenv("DELVEKIT_BIN");
    const std::string cfg = (dir.path() / "DB.cfg").string();
    // Here standard output is kept and standard error dropped, the opposite of SearchToolRun.
    const std::string cmd = std::string(bin ? bin : "bin") + "/delvekit-build check '" + cfg + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf{};
    for (size_t n; p && (n = fread(buf.data(), 1, buf.size(), p.get())) > 0;) out.append(buf.data(), n);
    // rfind with position 0 can match only at the very start, so the file's name further down in
    // the report does not count as a refusal. The command's exit status is not looked at.
    return out.rfind(cfg + ": ", 0) == 0;
}

// One configuration and its expected verdict. write fills an empty directory; it is a
// std::function because the lambdas from Commands and Raw capture their text.
struct Case {
    const char* what;
    std::function<void(const dkt::TempDir&)> write;
    bool refused;  // what the program does (the checker must agree)
};

// Starts from the harness's default contents, so a case differs from an accepted file only in what
// its change sets.
void WriteChangedCfg(const dkt::TempDir& dir, const std::function<void(dkt::CfgContents&)>& change) {
    dkt::CfgContents s;
    change(s);
    dkt::write_cfg(dir, "DB", s);
}

// The words are captured by value because the returned function runs long after the argument is
// gone; the inner lambda runs at once and can capture by reference.
std::function<void(const dkt::TempDir&)> Commands(const std::string& words) {
    return [words](const dkt::TempDir& dir) { WriteChangedCfg(dir, [&](dkt::CfgContents& s) { s.commands = words; }); };
}

// Writes the bytes just as given, for files that write_cfg's structured contents would not
// express, and creates empty files for the first four names in kPaths.
std::function<void(const dkt::TempDir&)> Raw(const std::string& bytes) {
    return [bytes](const dkt::TempDir& dir) {
        dir.write("DB.cfg", bytes);
        for (const char* f : {"A", "B", "C", "D"}) dir.write(f, "");
    };
}

}  // namespace

TEST(Configuration, ProgramAndCheckerRefuseTheSameFiles) {
    // The cases come in pairs about each limit: /M= takes 1 to 1000, /L= 0 to 7, /N= 0 to 12. A
    // number without digits reads as 0, so "/M=" is refused while "/L=" is accepted. The length
    // limit counts the whole command: "/P=" and 76 characters make 79 and pass, 77 make 80 and do
    // not.
    const Case cases[] = {
        {"a plain file", Commands(""), false},
        {"/D= at the end of the file", Commands("/D="), false},
        {"/D= before a line end", Commands("/D=\n"), false},
        {"/D= with two characters", Commands("/D=ab\n"), false},
        {"/D=;", Commands("/D=;\n"), false},
        {"/b and /Bxyz", Commands("/b /Bxyz\n"), false},
        {"numbers at their limits", Commands("/M=1 /M=1000 /L=0 /L=7 /N=0 /N=12\n"), false},
        {"paths", Commands("/P=C:\\OUT /g=x /P=\n"), false},
        {"end-of-file byte", Commands("/M=250\n\x1A"), false},
        {"/M=0", Commands("/M=0\n"), true},
        {"/M=1001", Commands("/M=1001\n"), true},
        {"/M=", Commands("/M=\n"), true},
        // numbers are their leading decimal digits; none reads as 0
        {"/M=100x", Commands("/M=100x\n"), false},
        {"/N=3 and the end-of-file byte", Commands("/N=3\x1A"), false},
        {"/L= and /N= read as 0", Commands("/L= /N=\n"), false},
        {"/M=x reads as 0", Commands("/M=x\n"), true},
        {"/M= with leading zeros", Commands("/M=00000000000000000000250\n"), false},
        {"/M= past every range", Commands("/M=99999999999999999999\n"), true},
        {"/L=8", Commands("/L=8\n"), true},
        {"/N=13", Commands("/N=13\n"), true},
        {"/X=1", Commands("/X=1\n"), true},
        {"-B", Commands("-B\n"), true},
        {"/M250", Commands("/M250\n"), true},
        {"a command of 80 characters", Commands("/P=" + std::string(77, 'x') + "\n"), true},
        {"a command of 79 characters", Commands("/P=" + std::string(76, 'x') + "\n"), false},
        {"an index line that ends early", [](const dkt::TempDir& d) {
             // The first line stops after four of its eight numbers, which is not an error.
             WriteChangedCfg(d, [](dkt::CfgContents& s) { s.index_lines = {"SHORT~ 3 2 13 5", "TITLE~ 3 2 13 5 0 0 0 0"}; });
         }, false},
        {"one index dropped", [](const dkt::TempDir& d) {
             // A 0 as the second number drops an index. That alone is accepted while others
             // remain; the next case leaves none and is refused.
             WriteChangedCfg(d, [](dkt::CfgContents& s) { s.index_lines.insert(s.index_lines.begin(), "GONE~ 3 0 13 5 0 0 0 0"); });
         }, false},
        {"every index dropped", [](const dkt::TempDir& d) {
             WriteChangedCfg(d, [](dkt::CfgContents& s) { s.index_lines = {"A~ 3 0 13 5 0 0 0 0"}; });
         }, true},
        {"513 fields", [](const dkt::TempDir& d) {
             // 512 is the last accepted count, as the next case shows. Its lines are all alike, so
             // repeated field names are no ground for refusal.
             WriteChangedCfg(d, [](dkt::CfgContents& s) { s.field_lines.assign(513, "F~ 1 A"); });
         }, true},
        {"512 fields", [](const dkt::TempDir& d) {
             WriteChangedCfg(d, [](dkt::CfgContents& s) { s.field_lines.assign(512, "F~ 1 A"); });
         }, false},
        {"513 indexes", [](const dkt::TempDir& d) {
             WriteChangedCfg(d, [](dkt::CfgContents& s) { s.index_lines.assign(513, "I~ 3 2 13 5 0 0 0 0"); });
         }, true},
        {"a long title", [](const dkt::TempDir& d) {
             // One over the limit; Utf8NamesCountCharacters has a title of 79 accepted.
             WriteChangedCfg(d, [](dkt::CfgContents& s) { s.title = std::string(80, 'T'); });
         }, true},
        {"a field name of 15 characters", [](const dkt::TempDir& d) {
             WriteChangedCfg(d, [](dkt::CfgContents& s) { s.field_lines = {"ABCDEFGHIJKLMNO~ 1 A"}; });
         }, true},
        {"a heading of 85 characters", [](const dkt::TempDir& d) {
             WriteChangedCfg(d, [](dkt::CfgContents& s) { s.formats = {std::string(85, 'H') + "~ 1 1 60"}; });
         }, true},
        {"ends after the paths", Raw(kPaths), true},
        {"ends inside the index lines", Raw(kPaths + "1 2 0\nT~\nIX~ 3 2 13 5 0 0 0 0\n"), true},
        {"ends inside the field lines", Raw(kPaths + "3 1 0\nT~\nIX~ 3 2 13 5 0 0 0 0\nF1~ 5 A\n"), true},
        {"a long index name", Raw(kPaths + "1 1 0\nT~\nABCDEFGHIJKLMNO~ 3 2 13 5 0 0 0 0\nF~ 1 A\n"), true},
        {"a long path", Raw("\\" + std::string(80, 'P') + "~\\B~\\C~\\D~\\E.HLP~\\F~\n"), true},
        {"six browse formats", Raw(kPaths + "1 1 6\nT~\n"), true},
        {"a block count out of range", Raw(kPaths + "1 1 0\nT~\nIX~ 3 99999 13 5 0 0 0 0\nF~ 1 A\n"), true},
        {"an address beyond 32 bits", Raw(kPaths + "1 1 0\nT~\nIX~ 3 2 13 5 4294967296 0 0 0\nF~ 1 A\n"), true},
        {"form feeds are no white space", Raw(kPaths + "1 1 0\nT~\nIX~ 3 2 13 5 0 0 0 0\nF~ 1 A\n\f/B\n"), true},
        {"no tilde at all", Raw(std::string(5000, 'x')), true},
        {"empty", Raw(""), true},
    };
    for (const auto& c : cases) {
        dkt::TempDir dir;
        c.write(dir);
        // This must run before the batch tool's output is examined, since it leaves the messages
        // that the comparison below reads.
        EXPECT_EQ(ProgramRefuses(dir), c.refused) << c.what;
        const auto report = dkbuild::check_database((dir.path() / "DB.cfg").string(), dir.path().string());
        EXPECT_EQ(report.config_refused, c.refused) << c.what;
        if (!c.refused) {
            // An accepted configuration may still have problems listed, as its database files can
            // be empty; none of them may say that the configuration was not accepted.
            for (const auto& problem : report.problems)
                EXPECT_EQ(problem.find("not accepted"), std::string::npos) << c.what << ": " << problem;
        }
        EXPECT_EQ(CheckCommandRefuses(dir), c.refused) << c.what;
        // The batch tool ends a refused configuration with status 1 and the reader's
        // message; an accepted one never aborts (its empty database files may fail later).
        const auto [status, err] = SearchToolRun(dir);
        if (c.refused) {
            EXPECT_EQ(status, 1) << c.what << ": " << err;
            // The "?" only keeps front() from being called on an empty list; ProgramRefuses has
            // already recorded a failure in that case.
            EXPECT_NE(err.find(dk::ExitMessages().empty() ? "?" : dk::ExitMessages().front()), std::string::npos)
                << c.what << ": " << err;
        } else {
            EXPECT_TRUE(status == 0 || status == 1) << c.what << ": " << status << " " << err;
        }
        // The C++ runtime prints this word when an exception goes uncaught, so it must not appear
        // even where status 1 is expected.
        EXPECT_EQ(err.find("terminate"), std::string::npos) << c.what << ": " << err;
    }
}

TEST(Configuration, WrittenFileReadsBack) {
    dk::fmt::CfgFile f;
    f.paths = {"\\P.PST", "\\P.LV2", "\\P.LV3", "\\P.REC"};
    f.help_path = "\\P.HLP";
    f.other_path = "\\";
    // The three counts are fields of their own, set by hand to agree with the two fields, one
    // index and one format filled in below.
    f.declared_fields = 2;
    f.declared_indexes = 1;
    f.declared_formats = 1;
    // The tilde ends a title, not white space, so the blanks must survive.
    f.title = "A TITLE WITH BLANKS";
    dk::fmt::CfgIndexLine ix;
    ix.name = "WORD";
    ix.type = '3';
    // Seven is how many values follow here, from blocks_plus_one to data_field.
    ix.numbers = 7;
    ix.blocks_plus_one = 3;
    ix.top = 13;
    ix.end = 4;
    ix.lv3 = 0;
    // The largest value that fits in 32 bits; the refusal test has 4294967296 turned down.
    ix.lv2 = 4294967295u;
    ix.main = 77;
    ix.data_field = 1;
    f.indexes = {ix};
    f.fields = {{"Title", 80, 'A'}, {"Year", 4, 'N'}};
    f.formats = {{"> Heading", {{1, 0, 40}, {2, 42, 4}}}};
    f.commands = {"/M=250", "/D=;"};
    const dk::fmt::CfgParse back = dk::fmt::ParseConfig(dk::fmt::FormatConfig(f));
    // A failed parse stops the test here, and the size checks below do the same before an element
    // is indexed.
    ASSERT_TRUE(back.ok()) << back.error->text;
    const dk::fmt::CfgFile& g = back.file;
    EXPECT_EQ(g.paths, f.paths);
    EXPECT_EQ(g.help_path, f.help_path);
    EXPECT_EQ(g.title, f.title);
    ASSERT_EQ(g.indexes.size(), 1u);
    EXPECT_EQ(g.indexes[0].lv2, 4294967295u);
    EXPECT_EQ(g.indexes[0].data_field, 1);
    EXPECT_EQ(g.indexes[0].numbers, 7);
    ASSERT_EQ(g.fields.size(), 2u);
    EXPECT_EQ(g.fields[1].name, "Year");
    EXPECT_EQ(g.fields[1].type, 'N');
    ASSERT_EQ(g.formats.size(), 1u);
    EXPECT_EQ(g.formats[0].triples, f.formats[0].triples);
    EXPECT_EQ(g.commands, f.commands);
}

TEST(Configuration, DelimiterCommandTakesTheSignedCharacter) {
    // Only the first character after the equals sign counts, so "ab" gives 'a', and the command
    // letter may be in either case. Byte E9 is 233, which as a signed character is 233 - 256 =
    // -23; reading it as unsigned would give 233.
    const std::pair<std::string, int16_t> cases[] = {{"/D=", 0}, {"/D=;", ';'}, {"/d=ab", 'a'}, {"/D=\xE9", -23}};
    for (const auto& [word, value] : cases) {
        const auto cmd = dk::fmt::ParseCommand(word);
        ASSERT_TRUE(cmd) << word;
        EXPECT_EQ(cmd->kind, dk::fmt::CfgCommand::Kind::Delim) << word;
        EXPECT_EQ(cmd->number, value) << word;
    }
}

TEST(Configuration, TextFormCommandsReadBack) {
    using dk::words::WordRule;
    using dk::words::TextForm;
    const WordRule forms[] = {{}, {TextForm::Utf8, false}, {TextForm::Utf8, true}};
    // Each rule is turned into commands and read back. The default one gives no commands, so an
    // empty list must read as the default.
    for (const WordRule& t : forms) EXPECT_EQ(dk::fmt::TextFormOf(dk::fmt::TextFormCommands(t)), t);
    EXPECT_TRUE(dk::fmt::TextFormCommands({}).empty()) << "a code page 437 database's file is unchanged";
    // With code page 437 the flag writes nothing, so this rule gives the same empty list as the
    // default and is not among the forms read back above.
    EXPECT_TRUE(dk::fmt::TextFormCommands({TextForm::Cp437, true}).empty());
    const auto cmd = dk::fmt::ParseCommand("/E=UTF-8");
    ASSERT_TRUE(cmd);
    // /E= belongs to the database while /B, below, does not, though both are commands in the same
    // file.
    EXPECT_TRUE(dk::fmt::IsDatabaseCommand(*cmd));
    EXPECT_FALSE(dk::fmt::IsDatabaseCommand(*dk::fmt::ParseCommand("/B")));
}

// The title and names of a UTF-8 database count characters (Greek letters take two bytes);
// a code page 437 file counts bytes as before.
TEST(Configuration, Utf8NamesCountCharacters) {
    // Each letter is two bytes, so these are 28 and 30 bytes long, on either side of the limit of
    // 14 characters.
    std::string alpha14, alpha15;
    for (int i = 0; i < 14; ++i) alpha14 += "\xCE\xB1";
    alpha15 = alpha14 + "\xCE\xB1";
    // The name serves for both the index and the field. /E=UTF-8 comes after the title and names,
    // so the reader cannot settle their lengths until it has seen the commands.
    const auto file = [](const std::string& name, const std::string& title, bool utf8) {
        return kPaths + "1 1 0\n" + title + "~\n" + name + "~ 3 2 1 1 0 0 0 0\n" + name + "~ 10 A\n" +
               (utf8 ? "/E=UTF-8\n" : "");
    };
    // 79 letters take 158 bytes: at the limit counted as characters, far over it counted as bytes.
    std::string title79;
    for (int i = 0; i < 79; ++i) title79 += "\xCE\xB8";
    struct Case {
        const char* what;
        std::string text;
        bool ok;
    } cases[] = {
        {"14 Greek letters in a UTF-8 file", file(alpha14, "T", true), true},
        {"15 Greek letters in a UTF-8 file", file(alpha15, "T", true), false},
        {"14 Greek letters (28 bytes) in a code page 437 file", file(alpha14, "T", false), false},
        {"a title of 79 Greek letters in a UTF-8 file", file("N", title79, true), true},
        {"the same title in a code page 437 file", file("N", title79, false), false},
    };
    for (const auto& c : cases) {
        const auto r = dk::fmt::ParseConfig(c.text);
        EXPECT_EQ(r.ok(), c.ok) << c.what << (r.error ? ": " + r.error->text : "");
    }
    // Without the /E= command each byte is one character, so 14 letters count as 28 and the
    // message still speaks of characters.
    const auto refused = dk::fmt::ParseConfig(file(alpha14, "T", false));
    ASSERT_TRUE(refused.error);
    EXPECT_NE(refused.error->text.find("longer than 14 characters"), std::string::npos) << refused.error->text;
}

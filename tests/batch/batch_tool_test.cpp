// delvekit-search as a user runs it, on a small database built in the test: what it does
// when its output cannot be written, when files are damaged or in the way, when it is
// interrupted, and when two runs share a directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
        for (int i = 0; i < 400; ++i) {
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

// ---------------------------------------------------------------- damaged files

TEST_F(BatchToolTest, ADamagedYearTableFailsTheSearch) {
    const ToolRun sound = Search("--query year_table=1992..1993");
    ASSERT_EQ(sound.status, 0) << sound.err;
    ASSERT_GT(std::stoi(sound.out), 0);
    std::string table = ReadFile(Path("DB.YRS"));
    ASSERT_GT(table.size(), 200u);
    table.resize(table.size() / 2);
    WriteFile(Path("DB.YRS"), table);
    const ToolRun r = Search("--query year_table=1992..1993");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("YEARTABLE FILE IS DAMAGED"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// ---------------------------------------------------------------- typed queries

TEST_F(BatchToolTest, ARangeMayQuoteItsHighEndAlone) {
    const ToolRun quoted = Search("--query 'CATEGORY=COMPANY..\"OPERATING SYSTEM\"'");
    EXPECT_EQ(quoted.status, 0) << quoted.err;
    const ToolRun both = Search("--query '\"CATEGORY\"=\"COMPANY\"..\"OPERATING SYSTEM\"'");
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(quoted.out, both.out);
    EXPECT_EQ(std::stoi(quoted.out), 300);  // three of the four categories
    const ToolRun years = Search("--query 'year_table=1992..\"1993\"'");
    EXPECT_EQ(years.status, 0) << years.err;
    EXPECT_EQ(years.out, Search("--query year_table=1992..1993").out);
}

TEST_F(BatchToolTest, AReversedRangeIsSaidOnStandardError) {
    const ToolRun r = Search("--query 'CATEGORY=\"OPERATING SYSTEM\"..COMPANY'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::stoi(r.out), 300);
    EXPECT_NE(r.err.find("runs backwards"), std::string::npos) << r.err;
}

}  // namespace

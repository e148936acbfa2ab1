// Search-set files: writing and reading the data part, the identification check, the
// NULL rule and the OR join of loaded sets.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_fixture.h"
#include "query/setfile.h"
#include "sets.h"
#include "utils/utils.h"

namespace et {
namespace {

namespace fs = std::filesystem;

class SetFileTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeDatabaseFiles();
    }
    void MakeDatabaseFiles() {
        const char* names[] = {"", "DB.PST", "DB.LV2", "DB.LV3", "DB.REC"};
        for (int i = 1; i <= 4; ++i) {
            dir_->write(names[i], std::string(size_t(100 * i), 'x'));
            dk::DbName[size_t(i)] = plat::to_dos_path((dir_->path() / names[i]).string());
        }
    }
    static SearchSetData Set(const std::string& term1, const std::string& term2, int logic, int type,
                             int adj = 0) {
        SearchSetData s;
        s.IndexName = "TITLE WORDS";
        s.IndexNum = 2;
        s.DataFieldNum = -1;
        s.Term1 = term1;
        s.Term2 = term2;
        s.IndexType = '3';
        s.SearchType = static_cast<int16_t>(type);
        s.Count = 1234;
        s.Count2 = adj ? 77 : 0;
        s.MainAddr = 800;
        s.Address2 = term2.empty() ? 0 : 1600;
        s.Logic = static_cast<int16_t>(logic);
        s.AdjDist = static_cast<int16_t>(adj);
        return s;
    }
    void Save(const std::vector<SearchSetData>& sets, const std::string& name = "Q.SET") {
        SetQuery(sets);
        plat::File f;
        ASSERT_TRUE(f.open(name, "w"));
        ASSERT_EQ(dk::WriteSetFile(f), 1);
    }
    static int Load(const std::string& name = "Q.SET") {
        plat::File f;
        EXPECT_TRUE(f.open(name, "r"));
        return dk::ReadSetFile(f);
    }
    static std::string Slurp(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};


TEST_F(SetFileTest, RoundTripOfEveryKindOfSet) {
    SearchSetData numeric = Set("    1994", "    2001", 3, 13);
    numeric.IndexType = '1';
    const std::vector<SearchSetData> sets{Set("APPLE", "", 0, 0), Set("APPLE", "PEAR", 1, 11),
                                          Set("CORE", "SEED", 2, 2, 5), numeric};
    Save(sets);
    dk::NumSets = 0;
    ASSERT_EQ(Load(), dk::kSetFileLoaded);
    ASSERT_EQ(dk::NumSets, 4);
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(i);
        dkt::ExpectSameSet(dk::SearchSet[i], sets[i]);
    }
}

TEST_F(SetFileTest, WrittenLayout) {
    Save({Set("APPLE", "", 0, 0)});
    const std::string text = Slurp("Q.SET");
    int attrib;
    uint16_t time, date;
    int32_t size;
    ASSERT_EQ(dk::F_GETDAT(dk::DbName[1], attrib, time, date, size), 2);
    EXPECT_EQ(size, 100);
    char id[256];
    std::snprintf(id, sizeof id, "%s  %02d/%02d/%02d  %02d:%02d  100 bytes\n", dk::DbName[1].c_str(),
                  (date >> 5) & 15, date & 31, (date >> 9) + 80, time >> 11, (time >> 5) & 63);
    EXPECT_EQ(text.substr(0, 25), "DELVEKIT SEARCH SET FILE\n");
    EXPECT_EQ(text.substr(25, std::strlen(id)), id);
    EXPECT_NE(text.find("\n\"TITLE WORDS\" 2 -1 \"APPLE\" \"NULL\" 3 0 1234 0 800 0 0 0 \n"), std::string::npos);
}

TEST_F(SetFileTest, SecondTermsBeginningWithNullReadBackEmpty) {
    Save({Set("A", "Nullify", 0, 10), Set("B", "null", 1, 11), Set("C", "NUL", 1, 11)});
    dk::NumSets = 0;
    ASSERT_EQ(Load(), dk::kSetFileLoaded);
    EXPECT_EQ(dk::SearchSet[0].Term2, "");
    EXPECT_EQ(dk::SearchSet[1].Term2, "");
    EXPECT_EQ(dk::SearchSet[2].Term2, "NUL");
}

TEST_F(SetFileTest, LoadAppendsAndJoinsByOr) {
    struct Case {
        const char* name;
        int existing;
        int16_t first_type;
        int16_t expected_type;
        int16_t expected_logic;
    };
    const Case cases[] = {
        {"into an empty query the first set stays as saved", 0, 10, 10, 0},
        {"a range joined to a query becomes OR 12", 2, 10, 12, 2},
        {"a single term joined to a query becomes OR 2", 2, 0, 2, 2},
        {"an AND set joined to a query becomes OR", 1, 1, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Save({Set("X", "", c.first_type >= 10 ? 0 : 1, c.first_type), Set("Y", "", 3, 3), Set("Z", "", 1, 1)});
        SetQuery(std::vector<SearchSetData>(size_t(c.existing), Set("OLD", "", 0, 0)));
        ASSERT_EQ(Load(), dk::kSetFileLoaded);
        ASSERT_EQ(dk::NumSets, c.existing + 3);
        EXPECT_EQ(dk::SearchSet[size_t(c.existing)].SearchType, c.expected_type);
        EXPECT_EQ(dk::SearchSet[size_t(c.existing)].Logic, c.expected_logic);
        EXPECT_EQ(dk::SearchSet[size_t(c.existing) + 1].Logic, 3);  // later sets as saved
    }
}

TEST_F(SetFileTest, LoadStopsAtFourteenSets) {
    Save(std::vector<SearchSetData>(10, Set("NEW", "", 1, 1)));
    SetQuery(std::vector<SearchSetData>(10, Set("OLD", "", 1, 1)));
    ASSERT_EQ(Load(), dk::kSetFileLoaded);
    EXPECT_EQ(dk::NumSets, 14);
    EXPECT_EQ(dk::SearchSet[13].Term1, "NEW");
    EXPECT_EQ(dk::SearchSet[14].Term1, "");
}

TEST_F(SetFileTest, RefusedFiles) {
    Save({Set("APPLE", "", 0, 0)});
    const std::string good = Slurp("Q.SET");
    const size_t first_nl = good.find('\n');
    struct Case {
        const char* name;
        std::string text;
        int expected;
    };
    std::string crlf;
    for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    std::string other_path = good;
    other_path.replace(other_path.find("DB.PST"), 6, "DX.PST");
    std::string lower_path = good;
    lower_path.replace(lower_path.find("DB.PST"), 6, "db.pst");
    std::string other_size = good;
    other_size.replace(other_size.find("  100 bytes"), 11, "  101 bytes");
    const Case cases[] = {
        {"the saved file", good, dk::kSetFileLoaded},
        {"CR LF line ends", crlf, dk::kSetFileLoaded},
        {"a path differing in case only", lower_path, dk::kSetFileLoaded},
        {"label followed by a space", "DELVEKIT SEARCH SET FILE " + good.substr(first_nl), dk::kSetFileInvalid},
        {"an empty file", "", dk::kSetFileInvalid},
        {"another file's path", other_path, dk::kSetFileMismatch},
        {"another size", other_size, dk::kSetFileMismatch},
        {"identification lines cut short", good.substr(0, first_nl + 20), dk::kSetFileInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir_->write("T.SET", c.text);
        SetQuery({Set("KEEP", "", 0, 0)});
        EXPECT_EQ(Load("T.SET"), c.expected);
        EXPECT_EQ(dk::NumSets, c.expected == dk::kSetFileLoaded ? 2 : 1);
    }
}

TEST_F(SetFileTest, ReplacedDatabaseFileIsAMismatch) {
    Save({Set("APPLE", "", 0, 0)});
    dir_->write("DB.REC", std::string(999, 'y'));
    dk::NumSets = 0;
    EXPECT_EQ(Load(), dk::kSetFileMismatch);
    const auto when = fs::last_write_time("DB.PST");
    dir_->write("DB.REC", std::string(400, 'y'));
    fs::last_write_time("DB.LV2", when - std::chrono::hours(24 * 40));
    EXPECT_EQ(Load(), dk::kSetFileMismatch);
    EXPECT_EQ(dk::NumSets, 0);
}

TEST_F(SetFileTest, MissingDatabaseFileLoadsNothing) {
    Save({Set("APPLE", "", 0, 0)});
    fs::remove("DB.LV3");
    EXPECT_EQ(Load(), dk::kSetFileNoData);
    EXPECT_EQ(dk::NumSets, 1);
    plat::File f;
    ASSERT_TRUE(f.open("W.SET", "w"));
    EXPECT_EQ(dk::WriteSetFile(f), 0);
}

TEST_F(SetFileTest, UnreadableSetLineMakesTheFileInvalid) {
    Save({Set("A", "", 0, 0), Set("B", "", 1, 1)});
    const std::string good = Slurp("Q.SET");
    const std::string t23(23, 'T'), t24(24, 'T');
    struct Case {
        const char* name;
        std::string line;
        int expected;
    } cases[] = {
        {"a sound line", "\"C\" 2 -1 \"C\" \"NULL\" 3 1 5 0 8 0 1 0 \n", dk::kSetFileLoaded},
        {"a term of 23 characters", "\"C\" 2 -1 \"" + t23 + "\" \"NULL\" 3 1 5 0 8 0 1 0 \n", dk::kSetFileLoaded},
        {"not a number", "\"C\" 2 -1 \"C\" \"NULL\" 3 1 notanumber 0 8 0 1 0 \n", dk::kSetFileInvalid},
        {"a term of 24 characters", "\"C\" 2 -1 \"" + t24 + "\" \"NULL\" 3 1 5 0 8 0 1 0 \n", dk::kSetFileInvalid},
        {"an index name of 15", "\"ABCDEFGHIJKLMNO\" 2 -1 \"C\" \"NULL\" 3 1 5 0 8 0 1 0 \n", dk::kSetFileInvalid},
        {"an unterminated term", "\"C\" 2 -1 \"C \n", dk::kSetFileInvalid},
        {"a 16-bit number out of range", "\"C\" 40000 -1 \"C\" \"NULL\" 3 1 5 0 8 0 1 0 \n", dk::kSetFileInvalid},
        {"a 32-bit number out of range", "\"C\" 2 -1 \"C\" \"NULL\" 3 1 5000000000 0 8 0 1 0 \n", dk::kSetFileInvalid},
        {"a negative count", "\"C\" 2 -1 \"C\" \"NULL\" 3 1 -5 0 8 0 1 0 \n", dk::kSetFileInvalid},
        {"an operator beyond NOT", "\"C\" 2 -1 \"C\" \"NULL\" 3 1 5 0 8 0 7 0 \n", dk::kSetFileInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir_->write("T.SET", good + c.line + "\"D\" 2 -1 \"D\" \"NULL\" 3 1 5 0 8 0 1 0 \n");
        SetQuery({Set("KEEP", "", 0, 0)});
        EXPECT_EQ(Load("T.SET"), c.expected);
        EXPECT_EQ(dk::NumSets, c.expected == dk::kSetFileLoaded ? 5 : 1);  // refused: unchanged
    }
}

TEST_F(SetFileTest, WhatCannotBeWritten) {
    EXPECT_TRUE(dk::fmt::SetLineWritable(Set("A", "B", 1, 1)));
    EXPECT_FALSE(dk::fmt::SetLineWritable(Set("SAY \"HI\"", "", 1, 1)));
    EXPECT_FALSE(dk::fmt::SetLineWritable(Set("A", "\"", 1, 1)));
    EXPECT_FALSE(dk::fmt::SetLineWritable(Set(std::string(24, 'A'), "", 1, 1)));
}

TEST_F(SetFileTest, DirectoryDataOfADirectory) {
    fs::create_directories("D/S1");
    fs::create_directories("D/S2");
    for (const char* f : {"D/a", "D/b", "D/c"}) dir_->write(f, "1");
    int attrib;
    uint16_t time, date;
    int32_t size;
    EXPECT_EQ(dk::F_GETDAT(plat::to_dos_path((dir_->path() / "D").string()), attrib, time, date, size), 1);
    EXPECT_EQ(size, 20003);
    EXPECT_TRUE(attrib & plat::kAttrDirectory);
    EXPECT_EQ(dk::F_GETDAT("C:\\NO\\SUCH\\FILE", attrib, time, date, size), 0);
}

}  // namespace
}  // namespace et

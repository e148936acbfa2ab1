// Search-set files: writing and reading the data part, the identification check, the
// NULL rule and the OR join of loaded sets.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_fixture.h"
#include "query/termwindow.h"
#include "session/startup.h"
#include "query/setfile.h"
#include "sets.h"
#include "utils/utils.h"

namespace et {
namespace {

namespace fs = std::filesystem;

// Every test starts on a small real database, built and opened in the test directory. Set makes
// sets whose count and address come from its index, while Raw makes sets with invented numbers,
// for the cases where the index is not consulted. Save and Load go through WriteSetFile and
// ReadSetFile, and both work on the one global query, dk::NumSets and dk::SearchSet. Save leaves
// its sets in that query and a load appends to it, so a test that wants only the loaded sets must
// reset the query in between.
class SetFileTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        BuildDatabase();
    }
    // A database whose index 2, TITLE WORDS, holds every term the tests save, and whose
    // index 1, YEAR, holds the years 1994 to 2001.
    void BuildDatabase() {
        dkbuild::DbDefinition def;
        def.title = "SET FILE TEST";
        def.base = "DB";
        def.fields = {{"ID", 8, 'A', ""}, {"Title", 200, 'A', ""}, {"Year", 4, 'N', ""}};
        // The number in braces is the position of the indexed field, and the place in this list is
        // the index number: YEAR is index 1 on field 2, TITLE WORDS index 2 on field 1. Reordering
        // the list breaks the default index of Set and the numbers written out in the set lines
        // below.
        def.indexes = {{"ID", '3', {0}, dkbuild::TermMode::Whole, {}, -2, ""},
                       {"YEAR", '1', {2}, dkbuild::TermMode::Number, {}, -2, ""},
                       {"TITLE WORDS", '3', {1}, dkbuild::TermMode::Words, {}, -2, ""}};
        def.formats = {{"ID", {{1, 1, 8}}}};
        // Terms are chosen for the tests: the NUL words for the NULL rule, and a word of 23
        // characters because that is the longest term a set line may hold. A term that Set looks
        // up must stand in one of these titles.
        const std::string words[] = {"APPLE PEAR CORE SEED", "A B C D", "NUL NULL NULLIFY", "X Y Z",
                                     "OLD NEW KEEP", std::string(23, 'T') + " APPLE CORE", "SEED PEAR B D"};
        std::vector<dkbuild::Record> recs;
        // Seven titles over 16 records put the first two titles in three records each and the
        // others in two. The years run through 1994 to 2001 twice.
        for (int i = 0; i < 16; ++i)
            recs.push_back({{{0, "R" + std::to_string(i)}, {1, words[i % 7]}, {2, std::to_string(1994 + i % 8)}}, ""});
        ASSERT_TRUE(dkt::build_checked(def, recs, dir_->path().string()).ok);
        ASSERT_NO_THROW(dk::StartUpBatch({"delvekit-search", "DB", "E=" + dir_->path().string()}));
    }
    // The set the term browser makes of typed terms of an index, with the search type asked.
    static SearchSetData Set(const std::string& term1, const std::string& term2, int logic, int type,
                             int adj = 0, int ndx = 2) {
        SearchSetData s;
        // Set and Load return values, so they can only use the EXPECT macros; the ASSERT macros
        // return without a value and fit void helpers such as Save.
        EXPECT_TRUE(dk::OpenTermWindow(ndx));
        // LocateTerm leaves its result in the shared dk::TW.termnum. The lambda therefore returns
        // a copy of the entry at once, before the lookup of the second term moves that number.
        const auto at = [](const std::string& text) {
            EXPECT_EQ(dk::LocateTerm(text), dk::Locate::Found) << text;
            return dk::LV2Info[static_cast<size_t>(dk::TW.termnum)];
        };
        const dk::LV2Struct first = at(term1);
        const dk::LV2Struct second = term2.empty() ? first : at(term2);
        // Without a second term the set is a single one, whatever the distance. With one, a
        // distance other than 0 makes an adjacency: CORE and SEED with 5 is a pair, APPLE and PEAR
        // with 0 is a range.
        const dk::SetKind kind = term2.empty() ? dk::SetKind::Single : adj ? dk::SetKind::Adjacency : dk::SetKind::Range;
        EXPECT_TRUE(dk::MakeSearchSet(kind, second, first, logic, adj, s));
        // The type is put in last so that the caller's value stands. In these tests a range has 10
        // added to its operator, so 13 is a range joined by NOT, while an adjacency keeps the
        // plain operator.
        s.SearchType = static_cast<int16_t>(type);
        return s;
    }
    // A set with made-up counts and addresses, as no index gives them.
    static SearchSetData Raw(const std::string& term1, const std::string& term2, int logic, int type, int adj = 0) {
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
    // The blanks and the word around the number match the end of an identification line, so a
    // search for this text cannot hit the same digits elsewhere in the file.
    static std::string SizeText(const std::string& name) { return "  " + std::to_string(fs::file_size(name)) + " bytes"; }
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
    const SearchSetData numeric = Set("1994", "2001", 3, 13, 0, 1);
    const std::vector<SearchSetData> sets{Set("APPLE", "", 0, 0), Set("APPLE", "PEAR", 1, 11),
                                          Set("CORE", "SEED", 2, 2, 5), numeric};
    Save(sets);
    // Loading appends, so without this reset the query would end up with eight sets instead of
    // four.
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
    EXPECT_EQ(static_cast<uintmax_t>(size), fs::file_size("DB.PST"));
    char id[256];
    // The date and time are packed in the DOS way: the day in the low 5 bits, then 4 bits of
    // month, then the years since 1980. For 15 March 2024 the date is 44 * 512 + 3 * 32 + 15 =
    // 22639, which prints as 03/15/124, since the year is counted from 1900 and passes two digits
    // after 1999. Seconds are not written.
    std::snprintf(id, sizeof id, "%s  %02d/%02d/%02d  %02d:%02d  %d bytes\n", dk::DbName[1].c_str(),
                  (date >> 5) & 15, date & 31, (date >> 9) + 80, time >> 11, (time >> 5) & 63, size);
    // The label is 24 characters and its newline makes 25, so the first identification line begins
    // at offset 25.
    EXPECT_EQ(text.substr(0, 25), "DELVEKIT SEARCH SET FILE\n");
    EXPECT_EQ(text.substr(25, std::strlen(id)), id);
    const SearchSetData apple = Set("APPLE", "", 0, 0);
    // The newlines at both ends pin the whole line, including the blank before its end. An empty
    // second term is written as NULL.
    EXPECT_NE(text.find("\n\"TITLE WORDS\" 2 1 \"APPLE\" \"NULL\" 3 0 " + std::to_string(apple.Count) + " 0 " +
                        std::to_string(apple.MainAddr) + " 0 0 0 \n"),
              std::string::npos);
}

TEST_F(SetFileTest, SecondTermsBeginningWithNullReadBackEmpty) {
    // The reader takes any second term that begins with the four letters NULL as no term, so
    // NULLIFY is lost as well as NULL itself. NUL is one letter short of that and comes back.
    Save({Set("A", "NULLIFY", 0, 10), Set("B", "NULL", 1, 11), Set("C", "NUL", 1, 11)});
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
        // This replaces the three sets that Save left in the query, so that only the wanted number
        // of old sets is there before the load.
        SetQuery(std::vector<SearchSetData>(size_t(c.existing), Raw("OLD", "", 0, 0)));
        ASSERT_EQ(Load(), dk::kSetFileLoaded);
        ASSERT_EQ(dk::NumSets, c.existing + 3);
        // Only the first loaded set is changed, and only when the query already holds something:
        // its operator becomes OR, and its type 2, or 12 if it was a range.
        EXPECT_EQ(dk::SearchSet[size_t(c.existing)].SearchType, c.expected_type);
        EXPECT_EQ(dk::SearchSet[size_t(c.existing)].Logic, c.expected_logic);
        EXPECT_EQ(dk::SearchSet[size_t(c.existing) + 1].Logic, 3);  // later sets as saved
    }
}

TEST_F(SetFileTest, LoadStopsAtFourteenSets) {
    Save(std::vector<SearchSetData>(10, Set("NEW", "", 1, 1)));
    SetQuery(std::vector<SearchSetData>(10, Raw("OLD", "", 1, 1)));
    plat::File f;
    ASSERT_TRUE(f.open("Q.SET", "r"));
    dk::SetFileOutcome outcome;
    ASSERT_EQ(dk::ReadSetFile(f, &outcome), dk::kSetFileLoaded);
    // Ten sets are there and four more fit, so six of the ten in the file are dropped. The load
    // still counts as successful.
    EXPECT_EQ(outcome.dropped, 6u);  // said by the callers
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
    const std::string size = SizeText("DB.PST");
    other_size.replace(other_size.find(size), size.size(), "  " + std::to_string(fs::file_size("DB.PST") + 1) + " bytes");
    // Each text differs from the saved file in one respect. Invalid means the text cannot be read
    // as a set file; mismatch means it can, but its identification names other data files than the
    // open ones.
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
        SetQuery({Raw("KEEP", "", 0, 0)});
        EXPECT_EQ(Load("T.SET"), c.expected);
        // A successful load adds the one saved set to KEEP; a refused one leaves the query as it
        // was.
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
    // Identification lines keep the time only to the minute, so the shift is 40 days, which
    // changes the printed date at any hour.
    fs::last_write_time("DB.LV2", when - std::chrono::hours(24 * 40));
    EXPECT_EQ(Load(), dk::kSetFileMismatch);
    EXPECT_EQ(dk::NumSets, 0);
}

TEST_F(SetFileTest, MissingDatabaseFileLoadsNothing) {
    Save({Set("APPLE", "", 0, 0)});
    fs::remove("DB.LV3");
    EXPECT_EQ(Load(), dk::kSetFileNoData);
    // The one set is the one Save left in the query; a load would have made it two.
    EXPECT_EQ(dk::NumSets, 1);
    plat::File f;
    ASSERT_TRUE(f.open("W.SET", "w"));
    EXPECT_EQ(dk::WriteSetFile(f), 0);
}

// A set line: its index name, number and field, then the rest as given.
std::string Line(const std::string& name, int ndx, const std::string& term, const std::string& rest) {
    // The rest holds seven numbers: search type, count, second count, address, second address,
    // operator and distance. In "1 600 0 800 0 1 0" a plain AND set has 600 postings at address
    // 800, with no second term and no distance.
    return "\"" + name + "\" " + std::to_string(ndx) + " 1 \"" + term + "\" \"NULL\" 3 " + rest + " \n";
}

TEST_F(SetFileTest, UnreadableSetLineMakesTheFileInvalid) {
    Save({Set("A", "", 0, 0), Set("B", "", 1, 1)});
    const std::string good = Slurp("Q.SET");
    const std::string t23(23, 'T'), t24(24, 'T');
    const SearchSetData c = Set("C", "", 1, 1), t = Set(t23, "", 1, 1);
    const std::string cc = std::to_string(c.Count), ca = std::to_string(c.MainAddr);
    // The broken lines below mostly change one value of this one. Count and address must agree
    // with the index, so they are taken from a set made there. A count of 0 is the exception: such
    // a line loads even for a term the index lacks.
    const std::string sound = "1 " + cc + " 0 " + ca + " 0 1 0";
    struct Case {
        const char* name;
        std::string line;
        int expected;
    } cases[] = {
        {"a sound line", Line("TITLE WORDS", 2, "C", sound), dk::kSetFileLoaded},
        {"a term of 23 characters",
         Line("TITLE WORDS", 2, t23, "1 " + std::to_string(t.Count) + " 0 " + std::to_string(t.MainAddr) + " 0 1 0"),
         dk::kSetFileLoaded},
        {"not a number", Line("TITLE WORDS", 2, "C", "1 notanumber 0 " + ca + " 0 1 0"), dk::kSetFileInvalid},
        {"a term of 24 characters", Line("TITLE WORDS", 2, t24, sound), dk::kSetFileInvalid},
        {"an index name of 15", Line("ABCDEFGHIJKLMNO", 2, "C", sound), dk::kSetFileInvalid},
        {"an unterminated term", "\"C\" 2 -1 \"C \n", dk::kSetFileInvalid},
        {"a 16-bit number out of range", Line("TITLE WORDS", 40000, "C", sound), dk::kSetFileInvalid},
        {"a 32-bit number out of range", Line("TITLE WORDS", 2, "C", "1 5000000000 0 " + ca + " 0 1 0"), dk::kSetFileInvalid},
        {"a negative count", Line("TITLE WORDS", 2, "C", "1 -5 0 " + ca + " 0 1 0"), dk::kSetFileInvalid},
        {"an operator beyond NOT", Line("TITLE WORDS", 2, "C", "1 " + cc + " 0 " + ca + " 0 7 0"), dk::kSetFileInvalid},
        // What the index does not bear out.
        {"a count the index does not give", Line("TITLE WORDS", 2, "C", "1 600 0 " + ca + " 0 1 0"), dk::kSetFileInvalid},
        {"an address 8 bytes off",
         Line("TITLE WORDS", 2, "C", "1 " + cc + " 0 " + std::to_string(c.MainAddr + 8) + " 0 1 0"), dk::kSetFileInvalid},
        {"an unknown index number", Line("TITLE WORDS", 7, "C", sound), dk::kSetFileInvalid},
        {"another index's number", Line("TITLE WORDS", 0, "C", sound), dk::kSetFileInvalid},
        {"a term the index lacks", Line("TITLE WORDS", 2, "QUINCE", sound), dk::kSetFileInvalid},
        {"a term the index lacks, selecting nothing", Line("TITLE WORDS", 2, "QUINCE", "1 0 0 " + ca + " 0 1 0"),
         dk::kSetFileLoaded},
        {"search type 5", Line("TITLE WORDS", 2, "C", "5 " + cc + " 0 " + ca + " 0 1 0"), dk::kSetFileInvalid},
        {"search type 99", Line("TITLE WORDS", 2, "C", "99 " + cc + " 0 " + ca + " 0 1 0"), dk::kSetFileInvalid},
        {"a distance on a plain set", Line("TITLE WORDS", 2, "C", "1 " + cc + " 0 " + ca + " 0 1 99"), dk::kSetFileInvalid},
    };
    const SearchSetData d = Set("D", "", 1, 1);
    const std::string last = Line("TITLE WORDS", 2, "D",
                                  "1 " + std::to_string(d.Count) + " 0 " + std::to_string(d.MainAddr) + " 0 1 0");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The tested line stands third, between sound ones, so a refusal must also discard the two
        // sets already read before it. If all load, four join KEEP and make five.
        dir_->write("T.SET", good + k.line + last);
        SetQuery({Raw("KEEP", "", 0, 0)});
        plat::File f;
        ASSERT_TRUE(f.open("T.SET", "r"));
        dk::SetFileOutcome outcome;
        EXPECT_EQ(dk::ReadSetFile(f, &outcome), k.expected);
        EXPECT_EQ(dk::NumSets, k.expected == dk::kSetFileLoaded ? 5 : 1);  // refused: unchanged
        if (k.expected != dk::kSetFileLoaded) {
            // A search backwards from position 0 can only match at the start. The number counts
            // the sets in the file from 1, so KEEP is not included.
            EXPECT_EQ(outcome.problem.rfind("set 3", 0), 0u) << outcome.problem;
        }
    }
}

TEST_F(SetFileTest, WhatCannotBeWritten) {
    EXPECT_TRUE(dk::fmt::SetLineWritable(Raw("A", "B", 1, 11)));
    EXPECT_TRUE(dk::fmt::SetLineWritable(Raw("A", "B", 1, 1, 3)));
    // Terms stand between quotes in the line, so a quote inside one would end it early when read
    // back.
    EXPECT_FALSE(dk::fmt::SetLineWritable(Raw("SAY \"HI\"", "", 1, 1)));
    EXPECT_FALSE(dk::fmt::SetLineWritable(Raw("A", "\"", 1, 11)));
    EXPECT_FALSE(dk::fmt::SetLineWritable(Raw(std::string(24, 'A'), "", 1, 1)));
    // Fields that belong to no kind of set.
    EXPECT_FALSE(dk::fmt::SetLineWritable(Raw("A", "B", 1, 1)));    // two terms, neither range nor pair
    EXPECT_FALSE(dk::fmt::SetLineWritable(Raw("A", "", 1, 5)));     // no such search type
    EXPECT_FALSE(dk::fmt::SetLineWritable(Raw("A", "", 1, 99)));
    EXPECT_FALSE(dk::fmt::SetLineWritable(Raw("A", "", 1, 1, 3)));  // a distance without a second term
    EXPECT_FALSE(dk::fmt::SetLineWritable(Raw("A", "B", 1, 11, 99)));
}

TEST_F(SetFileTest, DirectoryDataOfADirectory) {
    fs::create_directories("D/S1");
    fs::create_directories("D/S2");
    for (const char* f : {"D/a", "D/b", "D/c"}) dir_->write(f, "1");
    int attrib;
    uint16_t time, date;
    int32_t size;
    EXPECT_EQ(dk::F_GETDAT(plat::to_dos_path((dir_->path() / "D").string()), attrib, time, date, size), 1);
    // For a directory the size is a count of its entries: 10000 for each subdirectory and 1 for
    // each file, here 2 * 10000 + 3. The return value tells the cases apart: 0 for nothing found,
    // 1 for a directory, 2 for a file.
    EXPECT_EQ(size, 20003);
    EXPECT_TRUE(attrib & plat::kAttrDirectory);
    EXPECT_EQ(dk::F_GETDAT("C:\\NO\\SUCH\\FILE", attrib, time, date, size), 0);
}

}  // namespace
}  // namespace et

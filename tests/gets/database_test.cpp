// Whole sessions on a database made by the builder: Add builds sets from the real index
// files, a range's count is the sum of its terms' counts, Edit and Esc step back.
#include <numeric>

#include "dkbuild.h"
#include "gets_fixture.h"
#include "main/main.h"

using namespace dk;
using namespace getstest;

namespace {

// Plays scripted key and mouse sessions against the whole program, on a fruit database that SetUp
// builds in a temporary directory. A DbReader opened on the same files supplies the expected
// terms, counts and addresses, so the program's sets are compared with what the index files hold.
// A script is recorded first and played only when run_program is called, and its checks run in
// between the keys. They look at the global sets and at the text on screen.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        dkbuild::DbDefinition d;
        d.title = "Fruit";
        d.base = "FRUIT";
        d.fields = {{"Title", 60, 'A', ""}, {"Year", 4, 'N', ""}};
        dkbuild::IndexDef words;
        words.name = "WORDS";
        words.fields = {0};
        dkbuild::IndexDef years;
        years.name = "YEAR";
        years.type = '1';
        years.fields = {1};
        years.mode = dkbuild::TermMode::Number;
        d.indexes = {words, years};
        d.formats = {{"TITLE", {{{1, 0, 60}}}}};
        d.block_size = 13;
        std::vector<dkbuild::Record> records;
        const char* fruit[] = {"APPLE", "BANANA", "CHERRY", "DATE", "ELDER", "FIG", "GRAPE",
                               "KIWI", "LEMON", "MANGO", "OLIVE", "PEACH", "PEAR", "PLUM",
                               "QUINCE", "RAISIN", "SLOE", "TANGERINE", "UGLI", "YUZU"};
        // Record i gets i % 5 + 1 different words: steps of 3 up to 12 cannot meet again modulo
        // 20. Record 1 is KIWI OLIVE, for example. Years run from 1950 to 1989, five records each.
        for (int i = 0; i < 200; ++i) {
            dkbuild::Record r;
            std::string title;
            for (int k = 0; k <= i % 5; ++k) title += std::string(fruit[(i * 7 + k * 3) % 20]) + " ";
            r.fields = {{0, title}, {1, std::to_string(1950 + i % 40)}};
            records.push_back(r);
        }
        const auto result = dkt::build_checked(d, records, dir.path().string());
        // The build has to succeed before the reader can open its files, so a failure stops here
        // with the builder's own message.
        ASSERT_TRUE(result.ok) << result.error;
        std::string error;
        ASSERT_TRUE(reader.open((dir.path() / "FRUIT.cfg").string(), dir.path().string(), &error)) << error;
    }
    // Adds the final q that leaves the program, so a script passed in must end where q is taken as
    // that command.
    dkt::RunResult Session(dkt::Script s) {
        s.key('q');
        return dkt::run_program({"FRUIT", dkt::drive_arg(dir)}, std::move(s));
    }
    dkt::TempDir dir;
    dkbuild::DbReader reader;
};

}  // namespace

TEST_F(DatabaseTest, ARangeCountsThePostingsOfAllItsTerms) {
    const auto terms = reader.terms(0);
    ASSERT_TRUE(terms);
    // Gives the index of a term, or the number of terms when it is absent. The ASSERT on hi relies
    // on that to keep the summing loop inside the vector.
    auto pos = [&](const std::string& t) {
        for (size_t i = 0; i < terms->size(); ++i)
            if ((*terms)[i].term == t) return i;
        return terms->size();
    };
    const size_t lo = pos("CHERRY"), hi = pos("PLUM");
    ASSERT_LT(hi, terms->size());
    int64_t sum = 0;
    for (size_t i = lo; i <= hi; ++i) sum += (*terms)[i].count;

    dkt::Script s;
    s.key('a').check([] { EXPECT_EQ(dkt::text(0, 3, 19, 13), "SELECT INDEX "); });
    // The prefix "che" is enough to reach CHERRY. Tab fixes it as the lower end of the range, and
    // Enter on PLUM closes it.
    s.enter().keys("che").key(9).keys("plum").enter();
    // The references captured here are used when Session plays the script, so these locals must
    // still be alive at that call.
    s.check([&, sum] {
        ASSERT_EQ(NumSets, 1);
        const SearchSetData& set = SearchSet[0];
        EXPECT_EQ(set.Term1, "CHERRY");
        EXPECT_EQ(set.Term2, "PLUM");
        EXPECT_EQ(set.Count, sum);
        // A range has 10 added to its operator: 10 + 0 for this first set, and 10 + 3 for the NOT
        // set below.
        EXPECT_EQ(set.SearchType, 10);
        EXPECT_EQ(set.Logic, 0);
        // Term addresses count from the start of the index's main part, so that base is added
        // before comparing.
        EXPECT_EQ(static_cast<uint32_t>(set.MainAddr), reader.config().indexes[0].main + (*terms)[lo].addr);
        EXPECT_EQ(dkt::text(0, 5, 23, 6), "CHERRY");
        EXPECT_EQ(dkt::text(0, 5, 43, 4), " TO ");
        EXPECT_EQ(std::stoi(dkt::text(0, 5, 71, 7)), sum);
    });
    // A second set on the numeric index: at or above 1985, joined by NOT.
    const auto years = reader.terms(1);
    ASSERT_TRUE(years);
    int64_t from1985 = 0;
    for (const auto& t : *years)
        if (std::stoi(t.term) >= 1985) from1985 += t.count;
    // The down arrow moves from WORDS to YEAR in the index list, after n has picked the operator.
    s.key('a').key('n').ext(80).enter().keys("1985").ext(52).enter();
    s.check([from1985] {
        ASSERT_EQ(NumSets, 2);
        EXPECT_EQ(SearchSet[1].Logic, 3);
        EXPECT_EQ(SearchSet[1].SearchType, 13);
        EXPECT_EQ(SearchSet[1].IndexType, '1');
        EXPECT_EQ(SearchSet[1].Count, from1985);
        EXPECT_EQ(dkt::text(0, 6, 2, 3), "NOT");
    });
    Session(s);
}

TEST_F(DatabaseTest, EscStepsBackAtEveryLevel) {
    dkt::Script s;
    s.key('a').esc().check([] { EXPECT_EQ(NumSets, 0); EXPECT_EQ(dkt::text(0, 5, 28, 29), " No current query conditions "); });
    s.key('a').enter().keys("kiwi").enter();
    // The first set went straight to the index list. From the second on an operator is asked
    // first, which makes one more level for Esc to step back through.
    s.key('a').key('o').enter().keys("z").key(' ');  // beyond the last term: message, last term
    s.check([] { EXPECT_EQ(TermOnRow(HighlightedTermRow()), "YUZU"); });
    s.esc().esc().check([] { EXPECT_EQ(dkt::attr(0, 6, 3), 0x70); }).esc();  // browser, index list, logic
    s.check([] { EXPECT_EQ(NumSets, 1); EXPECT_EQ(dkt::text(0, 5, 23, 4), "KIWI"); });
    s.key('e').ext(83);  // Edit: deleting the only set leaves the editor
    s.key('e').check([] { EXPECT_EQ(dkt::text(0, 0, 27, 24), " NO QUERY SPECIFIED YET "); }).key(' ');
    const auto r = Session(s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(NumSets, 0);
}

TEST_F(DatabaseTest, TheMouseBuildsASet) {
    dkt::Script s;
    s.key('a').click(7, 22).click(7, 22);                   // double click on WORDS
    s.click(9, 50).mouse(9, 50, 1).mouse(9, 50, 0);          // double click on the third term
    const auto terms = reader.terms(0);
    // The term is read before the script is played and captured by value, so the check does not
    // depend on the vector.
    ASSERT_TRUE(terms);
    const std::string third = (*terms)[2].term;
    s.check([third] { ASSERT_EQ(NumSets, 1); EXPECT_EQ(SearchSet[0].Term1, third); });
    // Calls run_program directly because Session does not pass the flag that turns the mouse on.
    // The closing q therefore has to be added here.
    dkt::run_program({"FRUIT", dkt::drive_arg(dir)}, std::move(s.key('q')), true);
}

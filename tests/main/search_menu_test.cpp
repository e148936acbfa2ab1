// Search from the main menu on a database made by the builder: the hit count and where
// the selection goes afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "dkbuild.h"
#include "harness.h"
#include "main/main.h"

using namespace dk;

namespace {

class SearchMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        dkbuild::DbDefinition d;
        d.title = "Colours";
        d.base = "COL";
        d.fields = {{"Title", 60, 'A', ""}};
        dkbuild::IndexDef words;
        words.name = "WORDS";
        words.fields = {0};
        d.indexes = {words};
        d.formats = {{"TITLE", {{{1, 0, 60}}}}};
        std::vector<dkbuild::Record> records;
        const char* titles[] = {"RED GREEN", "RED BLUE", "GREEN", "BLUE RED RED", "WHITE"};
        for (const char* t : titles) records.push_back({{{0, t}}, ""});
        const auto result = dkt::build_checked(d, records, dir.path().string());
        ASSERT_TRUE(result.ok) << result.error;
    }
    void run(dkt::Script s) { dkt::run_program({"COL", dkt::drive_arg(dir)}, std::move(s.key('q'))); }
    // Adds a set on WORDS for the term typed, joined by the logic key (empty for the first).
    static void add(dkt::Script& s, const char* logic, const char* term) {
        s.key('a');
        if (*logic) s.key(*logic);
        s.enter().keys(term).enter();
    }
    dkt::TempDir dir;
};

int selected_option() {
    const int cols[] = {1, 6, 14, 23, 30, 36, 45};
    for (int i = 0; i < 7; ++i)
        if (dkt::attr(0, 22, cols[i]) == 0x47) return i;
    return -1;
}

}  // namespace

TEST_F(SearchMenuTest, HitsMoveTheSelectionToDisplay) {
    dkt::Script s;
    add(s, "", "red");
    add(s, "o", "white");
    s.key('s').check([] {
        EXPECT_EQ(Hits, 4);  // three records with RED (one of them twice) and one with WHITE
        EXPECT_EQ(dkt::text(0, 20, 65, 15), "HITS:         4");
        EXPECT_EQ(selected_option(), 2);
        EXPECT_EQ(dkt::text(0, 20, 32, 20), std::string(20, ' '));  // the status field is clear
    });
    run(s);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "leftside.gbg"));  // Quit removed it
}

TEST_F(SearchMenuTest, NoHitsShowTheMessageAndGoBackToAdd) {
    dkt::Script s;
    add(s, "", "green");
    add(s, "n", "green");
    s.key('s').check([] {
        EXPECT_EQ(dkt::text(0, 0, 25, 28), " SEARCH RESULTED IN NO HITS ");
    }).key(' ').check([] {
        EXPECT_EQ(selected_option(), 0);
        EXPECT_EQ(dkt::text(0, 20, 65, 15), "HITS:         0");
    });
    // Edit resets the count and leaves the selection on Search.
    s.key('s').key(' ').key('e').esc().check([] {
        EXPECT_EQ(selected_option(), 1);
        EXPECT_EQ(Hits, 0);
    });
    run(s);
}

TEST_F(SearchMenuTest, AndOfTwoTerms) {
    dkt::Script s;
    add(s, "", "red");
    add(s, "a", "blue");
    s.key('s').check([] { EXPECT_EQ(Hits, 2); });
    run(s);
}

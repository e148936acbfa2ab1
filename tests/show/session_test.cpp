// Display from the main menu on a database made by the builder: the browse list over a
// real search's hits, the record with its terms marked, tags kept until the next search.
#include <gtest/gtest.h>

#include "dkbuild.h"
#include "harness.h"
#include "platform/pckeys.h"
#include "show/show.h"

using namespace dk;

namespace {

class DisplaySessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dkbuild::DbDefinition d;
        d.title = "Hearts";
        d.base = "HRT";
        d.fields = {{"Title", 60, 'A', ""}, {"Text", 200, 'A', ""}};
        dkbuild::IndexDef words;
        words.name = "WORDS";
        words.fields = {0, 1};
        d.indexes = {words};
        d.formats = {{"  TITLE", {{{1, 0, 40}}}}};
        std::vector<dkbuild::Record> records;
        for (int i = 1; i <= 40; ++i) {
            const std::string title = "Record " + std::to_string(i) + (i % 2 ? " of the heart" : " plain");
            records.push_back({{{0, title}, {1, "Sweetheart, hearts and a HEART."}}, ""});
        }
        const auto result = dkt::build_checked(d, records, dir.path().string());
        ASSERT_TRUE(result.ok) << result.error;
    }
    dkt::TempDir dir;
};

}  // namespace

TEST_F(DisplaySessionTest, DisplayListsTheHitsAndShowsTheRecordMarked) {
    dkt::Script s;
    s.key('d').check([] { EXPECT_EQ(dkt::text(0, 0, 27, 25), " NO RECORDS SELECTED YET "); }).key(' ');
    s.key('a').enter().keys("heart").enter().key('s').check([] { EXPECT_EQ(Hits, 40); });
    s.key('d').check([] {
        EXPECT_EQ(dkt::text(0, 3, 42, 26), "\x11 RECORD 1      OF 40     ");
        EXPECT_EQ(dkt::text(0, 5, 1, 25), "Record 1 of the heart    ");
        EXPECT_EQ(dkt::text(0, 6, 1, 14), "Record 2 plain");
    });
    s.ext(key::Ins).enter().check([] {
        EXPECT_EQ(CurRec, 2);
        EXPECT_EQ(dkt::text(0, 5, 15, 31), "Sweetheart, hearts and a HEART.");
        EXPECT_EQ(dkt::attr(0, 5, 40), 0x4F);  // HEART
        EXPECT_EQ(dkt::attr(0, 5, 15), 0x30);  // not Sweetheart
        EXPECT_EQ(dkt::attr(0, 5, 27), 0x30);  // not hearts
    });
    s.key('-').check([] {
        EXPECT_EQ(dkt::text(0, 3, 3, 15), " RECORD TAGGED ");
        EXPECT_EQ(dkt::attr(0, 4, 31), 0x4F);  // "heart" in the title
        EXPECT_EQ(dkt::attr(0, 4, 30), 0x30);
    });
    s.esc().check([] {
        // Back in the list: the copy's markers show as their characters, unhighlighted.
        EXPECT_EQ(dkt::text(0, 5, 1, 21), "Record 1 of the heart");
        EXPECT_EQ(dkt::attr(0, 5, 17), 0x70);
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 5, 0, 1)[0]), 0x10);
    });
    s.esc().key('d').check([] { EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 5, 0, 1)[0]), 0x10); });  // tags kept
    s.ext(key::F10).key('s').key('d').check([] {
        EXPECT_EQ(static_cast<uint8_t>(dkt::text(0, 5, 0, 1)[0]), 0xBA);  // a new search: no tags
    });
    s.esc().key('q');
    const auto r = dkt::run_program({"HRT", dkt::drive_arg(dir)}, std::move(s));
    EXPECT_EQ(r.status, 0);
}

// Long work keeps the screen shown and stops on Ctrl-C: the search ends at once, deletes
// its temporary files, and the program ends with status 130.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "dkbuild.h"
#include "harness.h"
#include "main/main.h"

using namespace dk;

namespace {

// The cast is to a reference, so it throws std::bad_cast if another backend is installed. The
// search test sets and reads the stop counters through it.
plat::HeadlessBackend& headless() { return dynamic_cast<plat::HeadlessBackend&>(plat::backend()); }

TEST(LongWork, CtrlCDuringASearchEndsItAndTheProgram) {
    dkt::TempDir dir;
    dkbuild::DbDefinition d;
    d.title = "Words";
    d.base = "W";
    d.fields = {{"Title", 60, 'A', ""}};
    dkbuild::IndexDef words;
    words.name = "WORDS";
    words.fields = {0};
    d.indexes = {words};
    d.formats = {{"TITLE", {{{1, 0, 60}}}}};
    std::vector<dkbuild::Record> records;
    for (int i = 0; i < 200; ++i) records.push_back({{{0, "RED GREEN BLUE"}}, ""});
    const auto built = dkt::build_checked(d, records, dir.path().string());
    ASSERT_TRUE(built.ok) << built.error;

    // With 0 the stop comes at the first poll, with 3 a few polls later. All 200 records hold both
    // RED and BLUE, so both sides of the OR have work to do.
    for (const int checks : {0, 3}) {
        dkt::Script s;
        s.key('a').enter().keys("red").enter();
        s.key('a').key('o').enter().keys("blue").enter();
        // The stop is armed in a step just before the key that starts the search. Armed earlier,
        // it would end the program while the query is still being typed.
        s.check([checks] { headless().stop_after_checks = checks; }).key('s');
        const auto r = dkt::run_program({"W", dkt::drive_arg(dir)}, s);
        EXPECT_EQ(r.status, 130) << checks;
        EXPECT_GT(headless().stop_checks, checks);
        for (const char* f : {"leftside.gbg", "riteside.gbg", "hits.gbg", "merged.txt"})
            EXPECT_FALSE(std::filesystem::exists(dir.path() / f)) << f << " after " << checks;
    }
}

TEST(LongWork, KeepAliveShowsTheScreenEveryFewPolls) {
    auto& b = dkt::install_headless(dkt::Script());
    std::vector<uint64_t> shown;
    for (int i = 0; i < 100; ++i) {
        const int before = b.presents;
        EXPECT_TRUE(plat::keep_alive());
        if (b.presents != before) shown.push_back(b.clock_ms);
        b.clock_ms += 7;  // a poll every 7 ms
    }
    ASSERT_GE(shown.size(), 2u);
    EXPECT_LT(shown.size(), 50u);  // not at every call
    for (size_t i = 1; i < shown.size(); ++i) {
        // The clock moves 7 ms per poll, so the gaps are multiples of 7 and the 100 polls span 693
        // ms. The lower bound rules out a redraw at each poll, the upper one a screen that stands
        // still too long.
        EXPECT_LE(shown[i] - shown[i - 1], 100u);
        EXPECT_GE(shown[i] - shown[i - 1], plat::kKeepAliveMs);
    }
    b.stop_after_checks = 0;
    EXPECT_FALSE(plat::keep_alive());
    // Once the stop is due, keep_alive reports it by its result, while key_waiting leaves by
    // throwing.
    EXPECT_THROW(plat::key_waiting(), plat::ProgramExit);
}

}  // namespace

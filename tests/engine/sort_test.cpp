// In-memory sort, run merging and the external sort of the temporary hit file.
#include "engine_fixture.h"

namespace et {
namespace {

// Checks the sorting of hit entries at three levels: QWIKSORT on a vector, MERGE_BUFFERS writing
// up to three sorted blocks as one run, and MERGE_FILES joining the runs of the temporary file.
// The order of calls is fixed: MAKE_TEMP chooses and empties the file, MERGE_BUFFERS appends to
// it, and MERGE_FILES, which takes no file name, sorts that file and returns its entry count.
// Results are compared with a plain sort of the same random entries. RecordLen is derived from the
// address, so entries with equal address and position are equal throughout and the order of ties
// cannot matter.
std::vector<HitEntry> RandomEntries(size_t n, uint32_t max_addr, std::mt19937& rng) {
    std::vector<HitEntry> v(n);
    for (auto& e : v) {
        e.RecordAddr = Rand(rng) % max_addr;
        e.WordPos = static_cast<uint16_t>(Rand(rng) % 50);
        e.RecordLen = static_cast<uint16_t>(e.RecordAddr % 1000);
    }
    return v;
}

// A plain function pointer is enough because the lambdas capture nothing; the generator comes in
// as an argument, which lets the test choose the seed.
struct SortCase {
    const char* name;
    std::vector<HitEntry> (*make)(std::mt19937&);
};

const SortCase kSortCases[] = {
    {"empty", [](std::mt19937&) { return std::vector<HitEntry>{}; }},
    {"one entry", [](std::mt19937&) { return std::vector<HitEntry>{H(7, 3)}; }},
    {"two reversed", [](std::mt19937&) { return std::vector<HitEntry>{H(9, 1), H(2, 5)}; }},
    {"same record, positions out of order",
     [](std::mt19937&) { return std::vector<HitEntry>{H(5, 9), H(5, 2), H(5, 7), H(4, 1), H(5, 2)}; }},
    {"addresses above 2^31 and high halves",
     [](std::mt19937&) {
         // A signed comparison would put 0x80000001 ahead of 0, and one that looked at the low
         // halves first would put 0x00020000 ahead of 0x0001FFFF.
         return std::vector<HitEntry>{H(0x80000001u), H(0x0001FFFFu), H(0x00020000u), H(0xFFFEFFFFu), H(0)};
     }},
    {"already sorted 8000",
     [](std::mt19937& rng) { return Sorted(RandomEntries(8000, 100000, rng)); }},
    {"reverse sorted 8000",
     [](std::mt19937& rng) {
         auto v = Sorted(RandomEntries(8000, 100000, rng));
         std::reverse(v.begin(), v.end());
         return v;
     }},
    {"random 8000", [](std::mt19937& rng) { return RandomEntries(8000, 3000, rng); }},
    {"a range: forty ordered lists back to back",
     [](std::mt19937& rng) {
         // Forty ascending lists of 150 entries make 6000 entries, in order except where one list
         // ends and the next begins.
         std::vector<HitEntry> v;
         for (int t = 0; t < 40; ++t) {
             auto list = Sorted(RandomEntries(150, 20000, rng));
             v.insert(v.end(), list.begin(), list.end());
         }
         return v;
     }},
    {"all equal", [](std::mt19937&) { return std::vector<HitEntry>(500, H(42, 4)); }},
};

TEST(Qwiksort, OrdersByRecordThenWordPosition) {
    for (const auto& c : kSortCases) {
        // Seeding anew for each case keeps its data independent of the cases before it.
        std::mt19937 rng(17);
        auto v = c.make(rng);
        // Taken before the call because QWIKSORT sorts v in place.
        const auto expected = Sorted(v);
        dk::QWIKSORT(v);
        EXPECT_EQ(v, expected) << c.name;
    }
}

TEST(Qwiksort, UsesScratchOfAnySize) {
    std::mt19937 rng(3);
    std::vector<HitEntry> v;
    for (int t = 0; t < 5; ++t) {
        auto list = Sorted(RandomEntries(1000, 9000, rng));
        v.insert(v.end(), list.begin(), list.end());
    }
    const auto expected = Sorted(v);
    // The 5000 entries are sorted with no scratch, with far too little, with exactly enough and
    // with more than enough; the result must not depend on it.
    for (size_t scratch_size : {size_t{0}, size_t{10}, v.size(), v.size() + 100}) {
        auto w = v;
        std::vector<HitEntry> scratch(scratch_size);
        dk::QWIKSORT(w, scratch);
        EXPECT_EQ(w, expected) << scratch_size;
    }
}

class TempSortTest : public EngineTest {};

// With no runs the count is zero, and the temporary file must still exist, empty, with no merge
// file left beside it.
TEST_F(TempSortTest, EmptyTemporaryFileStaysEmpty) {
    dk::MAKE_TEMP("leftside.gbg");
    EXPECT_EQ(dk::MERGE_FILES(), 0u);
    EXPECT_TRUE(Exists("leftside.gbg"));
    EXPECT_TRUE(ReadHitFile("leftside.gbg").empty());
    EXPECT_FALSE(Exists("merged.txt"));
}

// The eight entries fill the four-entry output buffer exactly twice, so the test covers a flush in
// mid-merge and one that falls on the end of the input.
TEST_F(TempSortTest, MergeBuffersFollowsTheChoiceOrderAndEndsAtTheRunsEnds) {
    std::vector<HitEntry> a{H(1, 1), H(5, 0), H(9, 0)}, b{H(2, 0), H(5, 0)}, c{H(0, 0), H(5, 0), H(10, 0)};
    std::vector<HitEntry> out(4);  // output flushed every 4 entries
    dk::MAKE_TEMP("riteside.gbg");
    dk::MERGE_BUFFERS(a, b, c, out);
    dk::MERGE_BUFFERS({}, {}, {}, out);  // nothing to merge: no run
    EXPECT_EQ(dk::MERGE_FILES(), 8u);
    EXPECT_EQ(ReadHitFile("riteside.gbg"),
              (std::vector<HitEntry>{H(0), H(1, 1), H(2), H(5), H(5), H(5), H(9), H(10)}));
}

// Runs appended in blocks of 8000 entries, three to a run, as the search produces them;
// the sizes around 72,000 entries (three full runs) and 64,000-byte multiples.
TEST_F(TempSortTest, SortsAnyNumberOfRuns) {
    std::mt19937 rng(99);
    // 72001 adds a fourth run holding a single entry. 200003 makes nine runs, the last with 200003
    // - 192000 = 8003 entries in blocks of 8000, 3 and 0.
    for (size_t total : {size_t{8000}, size_t{24000}, size_t{72000}, size_t{72001}, size_t{200003}}) {
        auto all = RandomEntries(total, 50000, rng);
        dk::MAKE_TEMP("riteside.gbg");
        std::vector<HitEntry> out(8000);
        for (size_t at = 0; at < total; at += 24000) {
            std::array<std::vector<HitEntry>, 3> blocks;
            for (size_t b = 0; b < 3; ++b) {
                // Both ends are clamped to total, so a block past the end becomes empty instead of
                // reaching outside the vector. With total 72001 and at 72000, block 0 holds one
                // entry and blocks 1 and 2 run from 72001 to 72001.
                const size_t from = std::min(total, at + b * 8000), to = std::min(total, at + (b + 1) * 8000);
                blocks[b].assign(all.begin() + long(from), all.begin() + long(to));
                // MERGE_BUFFERS only merges, so each block has to be sorted before it is passed
                // in.
                dk::QWIKSORT(blocks[b]);
            }
            dk::MERGE_BUFFERS(blocks[0], blocks[1], blocks[2], out);
        }
        EXPECT_EQ(dk::MERGE_FILES(), total);
        EXPECT_EQ(ReadHitFile("riteside.gbg"), Sorted(all)) << total;
        EXPECT_FALSE(Exists("merged.txt"));
    }
}

// The first run ends at record 2 and the second begins at record 2, so the file is already in
// order as it stands. An equal entry at the boundary must not count as disorder.
TEST_F(TempSortTest, RunsInOrderAreNotMergedAgain) {
    dk::MAKE_TEMP("leftside.gbg");
    std::vector<HitEntry> out(100);
    std::vector<HitEntry> first{H(1), H(2)}, second{H(2), H(3)}, third{H(7)};
    dk::MERGE_BUFFERS(first, {}, {}, out);
    dk::MERGE_BUFFERS(second, third, {}, out);
    std::filesystem::create_directory("merged.txt");  // a merge would fail to create it
    EXPECT_EQ(dk::MERGE_FILES(), 5u);
    EXPECT_EQ(ReadHitFile("leftside.gbg"), (std::vector<HitEntry>{H(1), H(2), H(2), H(3), H(7)}));
}

// The 30000 entries share at most 4000 addresses, so most are dropped. Reducing each run is not
// enough, because the same record can turn up in several of the four runs; MERGE_FILES therefore
// has to be given the flag as well.
TEST_F(TempSortTest, SearchRunsKeepTheFirstEntryOfEachRecord) {
    std::mt19937 rng(12);
    auto all = RandomEntries(30000, 4000, rng);
    dk::MAKE_TEMP("riteside.gbg");
    std::vector<HitEntry> out(8000);
    for (size_t at = 0; at < all.size(); at += 8000) {
        std::vector<HitEntry> block(all.begin() + long(at), all.begin() + long(std::min(all.size(), at + 8000)));
        dk::QWIKSORT(block);
        dk::MERGE_BUFFERS(block, {}, {}, out, /*first_per_record=*/true);
    }
    const auto expected = ModelDedup(Sorted(all));
    EXPECT_EQ(dk::MERGE_FILES(/*first_per_record=*/true), expected.size());
    EXPECT_EQ(ReadHitFile("riteside.gbg"), expected);
}

// An entry of eight 0xFF bytes is an entry like any other: the three-way merge ends each
// run by its length, not by a key value, whichever run holds the entry and wherever.
TEST_F(TempSortTest, AllOnesEntryIsMergedLikeAnyOther) {
    const HitEntry ones{0xFFFFFFFFu, 0xFFFF, 0xFFFF};
    struct Case {
        const char* name;
        std::vector<HitEntry> r1, r2, r3;
    };
    const Case cases[] = {
        {"last of run 1, run 3 empty", {H(5), ones}, {H(1), H(7)}, {}},
        {"last of run 2, run 3 empty", {H(1), H(7)}, {H(5), ones}, {}},
        {"last of run 3", {H(2), H(8)}, {H(1), H(9)}, {H(4), ones}},
        {"in two runs", {H(3), ones}, {H(1), ones}, {H(2)}},
        {"alone in run 1", {ones}, {H(1)}, {H(0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reduction matters most for the case with the entry in two runs: five entries come out
        // without it, and four with it.
        for (bool reduce : {false, true}) {
            dk::MAKE_TEMP("riteside.gbg");
            std::vector<HitEntry> out(8000);
            dk::MERGE_BUFFERS(c.r1, c.r2, c.r3, out, reduce);
            std::vector<HitEntry> all = c.r1;
            all.insert(all.end(), c.r2.begin(), c.r2.end());
            all.insert(all.end(), c.r3.begin(), c.r3.end());
            auto expected = Sorted(all);
            if (reduce) expected = ModelDedup(expected);
            EXPECT_EQ(dk::MERGE_FILES(reduce), expected.size());
            EXPECT_EQ(ReadHitFile("riteside.gbg"), expected);
        }
    }
}

TEST_F(TempSortTest, FailuresAreReportedNotIgnored) {
    // A directory that already bears the name makes creating the file fail.
    std::filesystem::create_directory("leftside.gbg");
    EXPECT_THROW(dk::MAKE_TEMP("leftside.gbg"), dk::SearchError);

    dk::MAKE_TEMP("riteside.gbg");
    std::vector<HitEntry> out(10), a{H(5), H(6)}, b{H(1)};
    dk::MERGE_BUFFERS(a, {}, {}, out);
    // This run starts at record 1, below the 6 that ends the first, so a real merge is needed and
    // has to create merged.txt. Runs already in order would not touch that name, and nothing would
    // be thrown.
    dk::MERGE_BUFFERS(b, {}, {}, out);
    std::filesystem::create_directory("merged.txt");
    EXPECT_THROW(dk::MERGE_FILES(), dk::SearchError);
}

}  // namespace
}  // namespace et

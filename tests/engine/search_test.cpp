// Search execution: the kinds of set, the operators, the files and buffers a search
// leaves, and the failures it reports.
#include "engine_fixture.h"

#include "main/main.h"
#include "platform/platform.h"
#include "utils/utils.h"

namespace et {
namespace {

// Runs whole searches over posting, year and skip files made for each test, and checks the count,
// the hit buffer, the files left behind and the messages. Terms are added first and OpenPostings
// follows; then SetQuery stores the sets and Search runs them, or ExpectSearchMatchesModel takes
// the sets and compares the outcome with a plain model. Several tests repeat a query with other
// options, since the default path, the one through the hit files and the one in parts on several
// threads must agree.
std::vector<HitEntry> Records(uint32_t first, size_t n, uint32_t step = 10, uint16_t pos = 0) {
    std::vector<HitEntry> v;
    for (size_t i = 0; i < n; ++i) v.push_back(H(first + uint32_t(i) * step, pos, uint16_t(50 + i % 20)));
    return v;
}

class SearchTest : public EngineTest {};

// Five postings out of order cover three records. Each record keeps its lowest word position, so
// record 10 is represented by position 1 and not by 2, which is stored first. The entry 999 is a
// marker: with a single set there is nothing to combine, and riteside.gbg must come through
// unchanged.
TEST_F(SearchTest, OneSetCountsEachRecordOnceAndLeavesRitesideAlone) {
    const Term t = AddTerm({H(30, 4), H(10, 2), H(30, 1), H(20, 0), H(10, 1)});
    OpenPostings();
    WriteHitFile(dk::Rfile, {H(999)});
    ExpectSearchMatchesModel({Single(t, 0)});
    EXPECT_EQ(dk::Hits, 3);
    EXPECT_EQ(dk::HitBuffer, (std::vector<HitEntry>{H(10, 1), H(20, 0), H(30, 1)}));
    EXPECT_EQ(ReadHitFile(dk::Rfile), std::vector<HitEntry>{H(999)});
}

// The memory budget counts the process's resident bytes: a query that would pass it runs
// through the hit files (riteside.gbg is made for the second set) and gives the same result
// as in memory, where no hit file but the result is made.
TEST_F(SearchTest, AQueryOverTheBytesBudgetRunsThroughTheHitFiles) {
    const Term a = AddTerm(Records(0, 3000, 10)), b = AddTerm(Records(0, 2000, 20));
    OpenPostings();
    SetQuery({Single(a, 0), Single(b, 3)});
    struct Case {
        const char* name;
        size_t bytes;
        bool on_files;
    };
    const Case cases[] = {{"no limit on bytes", 0, false}, {"the budget spent already", 1, true}};
    std::vector<HitEntry> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dk::Rfile);
        dk::SearchOptions o;
        o.memory_bytes = c.bytes;
        EXPECT_EQ(Search(o), 1500) << report_.failure_text;  // the records of a that b lacks
        EXPECT_EQ(Exists(dk::Rfile), c.on_files);
        const auto result = ReadHitFile(dk::Lfile);
        if (first.empty()) first = result;
        EXPECT_EQ(result, first);
    }
}

// Counts at and around the block sizes: 8000 (one full block), 24000 (three blocks and a
// final merge of nothing), 72,001 (more than three runs).
TEST_F(SearchTest, BlockMultiples) {
    for (size_t n : {size_t{7999}, size_t{8000}, size_t{8001}, size_t{24000}, size_t{72001}}) {
        // Starts each length with an empty posting list, so that the term under test is the only
        // one in the file.
        postings_.clear();
        std::mt19937 rng{uint32_t(n)};
        auto list = Records(0, n, 3);
        std::shuffle(list.begin(), list.end(), rng);
        const Term t = AddTerm(list);
        OpenPostings();
        ExpectSearchMatchesModel({Single(t, 0)});
        // Each record occurs once, so there are n hits, but the buffer holds only the first
        // kHitBufferEntries of them; the rest are found in the file alone.
        EXPECT_EQ(dk::HitBuffer.size(), std::min<size_t>(n, dk::kHitBufferEntries));
    }
}

// The expected counts follow from the overlaps. Terms a and b share 500 to 990, which is 50
// records, so AND gives 50, OR gives 100 + 100 - 50 = 150 and NOT gives 50. All 50 records of c
// lie in a, so (a OR b) NOT c gives 150 - 50 = 100.
TEST_F(SearchTest, OperatorsAndIgnoredSets) {
    const Term a = AddTerm(Records(0, 100, 10));      // 0, 10, ..., 990
    const Term b = AddTerm(Records(500, 100, 10));    // 500 .. 1490
    const Term c = AddTerm(Records(0, 50, 20));       // 0, 20, ..., 980
    const Term none = AddTerm({});
    OpenPostings();
    struct Case {
        const char* name;
        std::vector<SearchSetData> sets;
        int32_t hits;
    };
    // Term c would cut the 100 records of a to 50 if it were combined by AND, so a count of 100
    // shows that the set was skipped. The same holds for the set with SearchType 10.
    SearchSetData ignored = Single(c, 1);
    ignored.SearchType = 0;
    SearchSetData ignored_range = Single(c, 1);
    ignored_range.SearchType = 10;
    SearchSetData and_by_high_code = Single(b, 1);
    and_by_high_code.SearchType = 31;
    const Case cases[] = {
        {"AND", {Single(a, 0), Single(b, 1)}, 50},
        {"OR", {Single(a, 0), Single(b, 2)}, 150},
        {"NOT", {Single(a, 0), Single(b, 3)}, 50},
        {"a set with SearchType 0 is ignored", {Single(a, 0), ignored}, 100},
        {"a set with SearchType 10 is ignored", {Single(a, 0), ignored_range}, 100},
        {"SearchType 31 is AND", {Single(a, 0), and_by_high_code}, 50},
        {"an empty first set, then OR", {Single(none, 0), Single(c, 2)}, 50},
        {"AND with an empty set", {Single(a, 0), Single(none, 1)}, 0},
        {"three sets", {Single(a, 0), Single(b, 2), Single(c, 3)}, 100},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        ExpectSearchMatchesModel(cs.sets);
        // The counts written out by hand also guard against a mistake that the model and the
        // search might share.
        EXPECT_EQ(dk::Hits, cs.hits);
    }
}

TEST_F(SearchTest, FourteenSetsAndRanges) {
    std::vector<Term> terms;
    std::mt19937 rng(8);
    for (int i = 0; i < 20; ++i) {
        std::vector<HitEntry> list;
        for (int k = 0; k < 900; ++k) list.push_back(H(Rand(rng) % 5000 * 4, uint16_t(Rand(rng) % 30)));
        terms.push_back(AddTerm(Sorted(list)));
    }
    OpenPostings();
    std::vector<SearchSetData> sets{Range(terms[0], terms[5], 0)};
    // Sets 1 to 13 use terms 4 to 16, so terms 4 and 5 come up again after the opening range of
    // terms 0 to 5. The operator runs through OR, NOT, AND in turn: s = 1 gives 1 + 1 % 3 = 2, s =
    // 2 gives 3, s = 3 gives 1.
    for (int s = 1; s < 14; ++s) sets.push_back(Single(terms[size_t(s + 3)], 1 + s % 3));
    ExpectSearchMatchesModel(sets);
}

TEST_F(SearchTest, StatusTextsAndSetLinesAreDrawnAndCleared) {
    const Term t = AddTerm(Records(0, 10));
    OpenPostings();
    SetQuery({Single(t, 0), Single(t, 1)});
    ASSERT_EQ(Search(OnFiles()), 10);
    // Each of the two sets goes through searching, sorting and merging, and one more merging text
    // follows, seven in all. The order is part of what is checked.
    const std::vector<std::string> statuses{" ** SEARCHING ** ", " *** SORTING *** ", " *** MERGING *** ",
                                            " ** SEARCHING ** ", " *** SORTING *** ", " *** MERGING *** ",
                                            " *** MERGING *** "};
    EXPECT_EQ(report_.statuses, statuses);
    ASSERT_EQ(dk::SearchOnScreen(), 10);
    // The status field is cleared in Color9 when the search ends.
    EXPECT_EQ(dkt::text(0, 20, 32, 20), std::string(20, ' '));
    // The field is 20 columns wide from column 32, so columns 32 and 51 are its first and last
    // cells.
    EXPECT_EQ(dkt::attr(0, 20, 32), dk::Color9);
    EXPECT_EQ(dkt::attr(0, 20, 51), dk::Color9);
}

// --------------------------------------------------------------- adjacency

struct AdjCase {
    const char* name;
    std::vector<HitEntry> first, second;
    int dist;
    std::vector<HitEntry> expected;
};

// The distance is the difference of the word positions in either direction, and a difference of 0
// counts. The hit is the entry of the first term, also when that word comes second in the record:
// 13 against 10 within 3 gives position 13. With positions 1, 2 and 3 against 2 within 1 all three
// match, yet only the first is kept.
TEST_F(SearchTest, AdjacencyPositionsAndDistances) {
    const AdjCase cases[] = {
        {"10 and 13 within 3", {H(100, 10)}, {H(100, 13)}, 3, {H(100, 10)}},
        {"10 and 13 not within 2", {H(100, 10)}, {H(100, 13)}, 2, {}},
        {"second term first", {H(100, 13)}, {H(100, 10)}, 3, {H(100, 13)}},
        {"5 and 40 against 42: the entry of 40", {H(100, 5), H(100, 40)}, {H(100, 42)}, 2, {H(100, 40)}},
        {"distance 9 reaches", {H(100, 40), H(100, 5)}, {H(100, 42)}, 9, {H(100, 40)}},
        {"same word twice: distance 0", {H(100, 7), H(200, 3)}, {H(100, 7), H(200, 3)}, 1,
         {H(100, 7), H(200, 3)}},
        {"different records never pair", {H(100, 5)}, {H(101, 5)}, 9, {}},
        {"a term without postings", {H(100, 5)}, {}, 9, {}},
        {"one hit per record", {H(1, 1), H(1, 2), H(1, 3)}, {H(1, 2)}, 1, {H(1, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        postings_.clear();
        const Term a = AddTerm(c.first), b = AddTerm(c.second);
        OpenPostings();
        SetQuery({Adj(a, b, c.dist, 0)});
        ASSERT_EQ(Search(), int32_t(c.expected.size())) << report_.failure_text;
        auto file = ReadHitFile(dk::Lfile);
        // Only the head of leftside.gbg is compared, as the number of hits was checked just
        // before. A file that is too short is filled up with blank entries here and then fails the
        // comparison.
        file.resize(c.expected.size());
        EXPECT_EQ(file, c.expected);
    }
}

// Terms with far more postings than one buffer, stored in order and shuffled.
TEST_F(SearchTest, AdjacencyOfLargeTerms) {
    std::mt19937 rng(21);
    for (bool shuffled : {false, true}) {
        postings_.clear();
        std::vector<HitEntry> l1, l2;
        for (uint32_t r = 0; r < 30000; ++r) {
            // A record gets up to two entries in the first list and at most one in the second, so
            // some records are missing from either list and some have two candidates for one hit.
            if (Rand(rng) % 3) l1.push_back(H(r * 8, uint16_t(Rand(rng) % 12)));
            if (Rand(rng) % 3) l1.push_back(H(r * 8, uint16_t(Rand(rng) % 12)));
            if (Rand(rng) % 4) l2.push_back(H(r * 8, uint16_t(Rand(rng) % 12)));
        }
        l1 = Sorted(l1);
        l2 = Sorted(l2);
        if (shuffled) {
            std::shuffle(l1.begin(), l1.end(), rng);
            std::shuffle(l2.begin(), l2.end(), rng);
        }
        const Term a = AddTerm(l1), b = AddTerm(l2);
        OpenPostings();
        ExpectSearchMatchesModel({Adj(a, b, 3, 0)});
        EXPECT_GT(dk::Hits, 8000);
        EXPECT_FALSE(Exists("merged.txt"));
        // And combined with another set.
        const Term c = AddTerm(Records(0, 20000, 8));
        // A term was added after the last opening, so the postings must be opened again. The list
        // was not cleared in between, which keeps a and b usable in the next query.
        OpenPostings();
        ExpectSearchMatchesModel({Single(c, 0), Adj(a, b, 1, 1)});
    }
}

// Lists in order but for one place: the walk must still find it (and sort) wherever it
// lies, also past the end of the shorter list, where the walk itself has ended (in parts:
// in a later window of the last part).
TEST_F(SearchTest, AdjacencyOfListsOutOfOrderInOnePlace) {
    // Positions 0 and 10 are too far apart for a distance of 3, so these two lists alone give no
    // hit. The one entry added in each case, at position 9, is 1 away from position 10 and makes
    // exactly one hit, which is lost if the disorder goes unnoticed.
    std::vector<HitEntry> l1, l2;
    for (uint32_t r = 0; r < 80000; ++r) l1.push_back(H(r * 8, 0));
    for (uint32_t r = 0; r < 15000; ++r) l2.push_back(H(r * 8, 10));
    const struct {
        const char* name;
        std::vector<HitEntry> first;
    } cases[] = {
        // A record the shorter list has, once more after the shorter list has ended.
        {"at the end", [&] { auto l = l1; l.push_back(H(800, 9)); return l; }()},
        // Two halves in order, swapped: only the cut between them is out of order.
        {"halves swapped", [&] {
             auto l = l1;
             l.push_back(H(808, 9));
             l = Sorted(l);
             // After the swap the list opens at address 319992, while the shorter list ends at
             // 14999 * 8 = 119992. A walk that relied on the order would be finished at once and
             // never reach record 808, which now lies in the second half.
             std::rotate(l.begin(), l.begin() + long(l.size() / 2), l.end());
             return l;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        postings_.clear();
        const Term a = AddTerm(c.first), b = AddTerm(l2);
        OpenPostings();
        ExpectSearchMatchesModel({Adj(a, b, 3, 0)});
        EXPECT_EQ(dk::Hits, 1);
    }
}

// A list in order within each of four parts but not across two of them (its halves
// swapped, the swap at the cut between the second part and the third).
TEST_F(SearchTest, ListOutOfOrderOnlyAtACutBetweenParts) {
    std::vector<HitEntry> l = Records(0, 400, 8);
    // Entries 200 to 399 now come before entries 0 to 199. With four parts of 100 entries each
    // part is in order by itself, and only comparing the last entry of the second part with the
    // first of the third shows the descent.
    std::rotate(l.begin(), l.begin() + 200, l.end());
    const Term t = AddTerm(l);
    // These addresses run from 0 to 2384 in steps of 16 and all occur in the other list, so the
    // AND must keep all 150.
    const Term other = AddTerm(Records(0, 150, 16));
    OpenPostings();
    ExpectSearchMatchesModel({Single(t, 0)});
    ExpectSearchMatchesModel({Single(other, 0), Single(t, 1)});
}

// --------------------------------------------------------------- year table

std::vector<std::pair<HitEntry, std::string>> SomeYears(size_t n, std::mt19937& rng) {
    std::vector<std::pair<HitEntry, std::string>> v;
    for (size_t i = 0; i < n; ++i) {
        std::string flags(20, ' ');
        for (auto& f : flags) f = Rand(rng) % 4 ? '*' : '-';
        v.push_back({H(uint32_t(i) * 16, 0, 60), flags});
    }
    return v;
}

TEST_F(SearchTest, YearRanges) {
    std::mt19937 rng(4);
    const auto years = SomeYears(300, rng);
    WriteYearTable(years, 1980, 20);
    OpenPostings();
    // The table covers 1980 to 1999. The last three ranges begin before it, run past its end and
    // lie wholly outside it.
    const std::pair<int, int> ranges[] = {{1985, 1985}, {1980, 1982}, {1990, 1999}, {1999, 1999},
                                          {1975, 1981}, {1998, 2003}, {2010, 2012}};
    for (const auto& [lo, hi] : ranges) {
        SCOPED_TRACE(std::to_string(lo) + "-" + std::to_string(hi));
        ExpectSearchMatchesModel({Years(lo, hi, 0)}, &years, 1980);
    }
}

TEST_F(SearchTest, YearRangeSelectingMoreThanABuffer) {
    std::mt19937 rng(6);
    std::vector<std::pair<HitEntry, std::string>> years;
    // Every fifth record lacks the middle year and must drop out of 2000 to 2002, although both
    // ends of the range are flagged. That leaves 20000 - 4000 = 16000 hits.
    for (uint32_t i = 0; i < 20000; ++i) years.push_back({H(i * 4), i % 5 ? "***" : "*-*"});
    WriteYearTable(years, 2000, 3);
    OpenPostings();
    ExpectSearchMatchesModel({Years(2000, 2002, 0)}, &years, 2000);
    EXPECT_EQ(dk::Hits, 16000);
}

TEST_F(SearchTest, YearTableWithManyYearsPerRecord) {
    std::vector<std::pair<HitEntry, std::string>> years;
    for (uint32_t i = 0; i < 50; ++i) {
        std::string flags(600, '*');
        // Flag 590 is the year 1000 + 590 = 1590, inside the range asked for, so the 25 odd
        // records fall out. The gap lies far into the 600 flags of a record, so a wrong offset
        // there changes the count.
        if (i % 2) flags[590] = ' ';
        years.push_back({H(i * 4), flags});
    }
    WriteYearTable(years, 1000, 600);
    OpenPostings();
    ExpectSearchMatchesModel({Years(1585, 1595, 0)}, &years, 1000);
    EXPECT_EQ(dk::Hits, 25);
}

TEST_F(SearchTest, ShortYearTableGivesTheRecordsItHoldsAndAMessage) {
    std::mt19937 rng(2);
    auto years = SomeYears(10, rng);
    for (auto& y : years) y.second = std::string(20, '*');
    // The header promises 500 records but only 10 follow. The search keeps those 10 and gives a
    // notice instead of failing.
    WriteYearTable(years, 1980, 20, /*declared_recs=*/500);
    OpenPostings();
    SetQuery({Years(1981, 1983, 0)});
    EXPECT_EQ(Search(), 10);
    ASSERT_EQ(report_.notices.size(), 1u);
    EXPECT_NE(report_.notices[0].find("DAMAGED"), std::string::npos);

    WriteYearTable({}, 0, 0);
    std::filesystem::resize_file("DB.YRS", 3);  // not even a header
    // The query set before is still in force. The count of one notice below covers this search
    // alone, so notices do not add up from one search to the next.
    EXPECT_EQ(Search(), 0);
    EXPECT_EQ(report_.notices.size(), 1u);
}

TEST_F(SearchTest, MissingYearTableMeansNoHitsForThatSet) {
    const Term t = AddTerm(Records(0, 10));
    OpenPostings();
    dk::YearFile = "NOSUCH.YRS";
    // OR lets the second set supply its 10 records after the year set came out empty, which shows
    // that a missing table does not end the whole search.
    SetQuery({Years(1990, 1991, 0), Single(t, 2)});
    EXPECT_EQ(Search(), 10);
    ASSERT_EQ(report_.notices.size(), 1u);
    EXPECT_EQ(report_.notices[0], "PROBLEM OPENING YEARTABLE FILE ");
    // On the screen: row 21, column 20.
    EXPECT_EQ(dk::SearchOnScreen(), 10);
    EXPECT_EQ(dkt::text(0, 21, 20, 31), "PROBLEM OPENING YEARTABLE FILE ");
    EXPECT_EQ(dkt::attr(0, 21, 20), dk::Color11);
}

TEST_F(SearchTest, SingleTermOnTheYearIndexReadsPostings) {
    const Term t = AddTerm(Records(0, 5));
    OpenPostings();
    SearchSetData s = Single(t, 0, "YEAR_TABLE");
    // The year table is made impossible to open, so five hits without a notice prove that a single
    // term is read from the postings even when its index is the year table.
    dk::YearFile = "NOSUCH.YRS";
    SetQuery({s});
    EXPECT_EQ(Search(), 5);
    EXPECT_TRUE(report_.notices.empty());
}

// --------------------------------------------------------------- failures

struct FailureCase {
    const char* name;
    void (*prepare)();
};

TEST_F(SearchTest, FailedFileOperationsReportAndGiveNoHits) {
    const Term t = AddTerm(Records(0, 50));
    std::vector<HitEntry> shuffled = Records(1000, 60000, 2);
    std::mt19937 rng(1);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    // The 60,000 shuffled postings fill more than seven blocks of 8000, so sorting them needs
    // merge passes and with them merged.txt.
    const Term big = AddTerm(shuffled);
    OpenPostings();
    struct Case {
        const char* name;
        std::vector<SearchSetData> sets;
        const char* blocker;  // made a directory, so that the file cannot be created
        const char* message;
    };
    SearchSetData too_long = Single(t, 0);
    // The file holds only 50 + 60,000 postings, so a count of a million runs past its end.
    too_long.Count = 1'000'000;
    SearchSetData negative = Single(t, 0);
    negative.Count = -4;
    const Case cases[] = {
        {"leftside.gbg cannot be created", {Single(t, 0)}, "leftside.gbg", "leftside.gbg"},
        {"riteside.gbg cannot be created", {Single(t, 0), Single(t, 1)}, "riteside.gbg", "riteside.gbg"},
        {"hits.gbg cannot be created", {Single(t, 0), Single(t, 2)}, "hits.gbg", "hits.gbg"},
        {"merged.txt cannot be created", {Single(big, 0)}, "merged.txt", "merged.txt"},
        {"the posting file is too short", {too_long}, nullptr, "POSTING FILE TOO SHORT"},
        {"a damaged set", {negative}, nullptr, "DAMAGED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The search before left ordinary files under these names, and a directory cannot take the
        // place of one until it is removed.
        std::filesystem::remove_all("leftside.gbg");
        std::filesystem::remove_all("riteside.gbg");
        if (c.blocker) std::filesystem::create_directory(c.blocker);
        SetQuery(c.sets);
        // A value that no search here gives, so that the zero expected below must have been
        // written by the failing search.
        dk::Hits = 77;
        // The hit files are asked for explicitly, because the blocked names matter only to a
        // search that creates them.
        EXPECT_EQ(Search(OnFiles()), dk::kSearchFailed);
        EXPECT_EQ(dk::Hits, 0);
        EXPECT_TRUE(dk::HitBuffer.empty());
        EXPECT_NE(report_.failure_text.find(c.message), std::string::npos) << report_.failure_text;
        if (c.blocker) std::filesystem::remove_all(c.blocker);
        // The next search works again.
        SetQuery({Single(t, 0)});
        EXPECT_EQ(Search(), 50);
        EXPECT_TRUE(report_.failure_text.empty());
    }
}

TEST_F(SearchTest, FailureIsShownWithAKeyWait) {
    const Term t = AddTerm(Records(0, 5));
    OpenPostings();
    std::filesystem::create_directory("leftside.gbg");
    SetQuery({Single(t, 0), Single(t, 1)});
    std::string row0, status;
    dkt::Script script;
    // The check runs while the search waits for a key, the only time the message is on the screen,
    // and copies what it needs for the comparisons afterwards. The key 13 that follows ends the
    // wait; without it the search would not come back.
    script.check([&] {
        row0 = dkt::trimmed_row(0, 0);
        status = dkt::text(0, 20, 32, 17);
    });
    script.key(13);
    auto& backend = dkt::install_headless(script);
    // Taken after the headless screen is installed and before the search, so that it holds what
    // the failure display has to restore.
    const std::string row0_before = dkt::row_text(0, 0);
    EXPECT_EQ(dk::SearchOnScreen(), dk::kSearchFailed);
    EXPECT_NE(row0.find("COULD NOT CREATE leftside.gbg"), std::string::npos) << row0;
    EXPECT_EQ(status, " *** MERGING *** ");
    EXPECT_GE(backend.beeps, 1);
    EXPECT_EQ(dkt::row_text(0, 0), row0_before);  // rows 0 and 1 put back
}

TEST_F(SearchTest, DiskfreeRefusesWhatTheDriveCannotHold) {
    auto& backend = dkt::install_headless({});
    EXPECT_EQ(dk::DISKFREE(-1, 0, 1000), 1);
    EXPECT_EQ(dk::DISKFREE(-1, 26, 1000), 0);  // drive Z: is not mapped
    // Checked before the next refusal, so the single beep belongs to the call above, and the call
    // that was granted made none.
    EXPECT_EQ(backend.beeps, 1);
    EXPECT_EQ(dk::DISKFREE(0, 26, 123456), 0);
    EXPECT_EQ(dkt::text(0, 5, 3, 66), "There is insufficient disk space to successfully run this program.");
    // The figure shown is the third argument of the call as it was passed.
    EXPECT_EQ(dkt::text(0, 7, 5, 41), "123456 bytes of disk space is available. ");
    EXPECT_EQ(dkt::attr(0, 7, 5), 0x17);
}

}  // namespace
}  // namespace et

namespace et {
namespace {

// The caller's poll comes at least once per block of work, and a false answer stops the
// search at once: no hits, none of its files left, the cancel reported.
TEST_F(SearchTest, PollComesEveryBlockAndCancels) {
    std::vector<HitEntry> list = Records(0, 60000, 3);
    std::mt19937 rng(5);
    std::shuffle(list.begin(), list.end(), rng);
    const Term big = AddTerm(list);
    const Term small = AddTerm(Records(0, 100, 9));
    OpenPostings();
    // All 100 records of the small term are multiples of 9 below 900 and so also occur in the big
    // one, which holds the multiples of 3 up to 179997. The uncancelled search therefore gives
    // 100.
    SetQuery({Single(big, 0), Single(small, 1)});
    ASSERT_EQ(Search(OnFiles()), 100);
    EXPECT_GE(report_.polls, 60000u / 8000u);  // at least one per block of postings
    dk::SearchOptions parts;
    parts.threads = 4;
    parts.part_postings = 1000;
    for (const dk::SearchOptions& options : {dk::SearchOptions{}, parts, OnFiles()}) {
      ASSERT_EQ(Search(options), 100);
      // The polls of a full run are counted first, so that the search can then be stopped at the
      // first poll, halfway and at the very last one. Even a cancel at the last poll must leave no
      // hits and no files.
      const uint64_t polls = report_.polls;
      EXPECT_GE(polls, 4u);
      for (uint64_t stop_at : {uint64_t{1}, polls / 2, polls}) {
        SCOPED_TRACE(stop_at);
        uint64_t n = 0;
        // Answers false at poll number stop_at: with 1 the first poll already stops the search,
        // since 1 < 1 is false.
        report_.on_poll = [&] { return ++n < stop_at; };
        dk::Hits = 5;
        EXPECT_EQ(Search(options), dk::kSearchCancelled);
        EXPECT_TRUE(report_.was_cancelled);
        EXPECT_EQ(dk::Hits, 0);
        EXPECT_TRUE(dk::HitBuffer.empty());
        for (const char* f : {"leftside.gbg", "riteside.gbg", "hits.gbg", "merged.txt"}) EXPECT_FALSE(Exists(f)) << f;
      }
      // The callback refers to n, which is gone once the inner loop ends, so it must be removed
      // before the next search polls.
      report_.on_poll = nullptr;
    }
    EXPECT_EQ(Search(), 100);  // the next search runs again
}

// Keeping every entry of a record through the merges gives the same records.
TEST_F(SearchTest, EveryEntryOrFirstEntryPerRecordGiveTheSameHits) {
    std::mt19937 rng(9);
    std::vector<HitEntry> a, b;
    // About six postings fall on each of the 5000 records here and four in the second list,
    // neither list in order. Keeping the first entry only or all of them thus makes a real
    // difference to what passes through the merges.
    for (int i = 0; i < 30000; ++i) a.push_back(H(Rand(rng) % 5000 * 8, uint16_t(Rand(rng) % 50)));
    for (int i = 0; i < 20000; ++i) b.push_back(H(Rand(rng) % 5000 * 8, uint16_t(Rand(rng) % 50)));
    const Term ta = AddTerm(a), tb = AddTerm(b);
    OpenPostings();
    for (int op : {1, 2, 3}) {
        SCOPED_TRACE(op);
        const std::vector<SearchSetData> sets{Single(ta, 0), Single(tb, op)};
        const auto expected = ModelQuery(sets);
        SetQuery(sets);
        EXPECT_EQ(Search({.first_per_record = false}), int32_t(expected.size()));
        EXPECT_EQ(Search({.first_per_record = true}), int32_t(expected.size()));
    }
}

}  // namespace
}  // namespace et

namespace et {
namespace {

// A posting whose record does not lie inside the record file is damage: the search fails
// with a message naming the set and both files, and counts nothing; for the year table,
// such an entry is left out with the table's damage notice.
TEST_F(SearchTest, PostingOutsideTheRecordFileIsDamage) {
    // Sets the bound for the checks: a record is inside if its address plus its length is at most
    // 1000. The last record of the good term ends at 810 + 59 = 869, while 995 + 6 = 1001 is one
    // byte too far.
    record_file_size = 1000;
    const Term good = AddTerm(Records(0, 10, 90, 0));                  // records 0..810, inside
    const Term past = AddTerm({H(10), H(995, 0, 6), H(20)});          // 995 + 6 bytes > 1000
    const Term beyond = AddTerm({H(2147483647u), H(30)});
    const Term past_in_order = AddTerm({H(10), H(20), H(995, 0, 6)});
    std::vector<std::pair<HitEntry, std::string>> years{{H(0), "*"}, {H(15728640u), "*"}, {H(900), "*"}};
    WriteYearTable(years, 1990, 1);
    OpenPostings();
    struct Case {
        const char* name;
        std::vector<SearchSetData> sets;
        const char* set_number;
    };
    const Case cases[] = {
        {"a record running past the end", {Single(past, 0)}, "SET 1:"},
        {"a record after the end, in a later set", {Single(good, 0), Single(beyond, 2)}, "SET 2:"},
        {"adjacency", {Single(good, 0), Adj(good, beyond, 3, 1)}, "SET 2:"},
        {"adjacency of lists in order", {Adj(past_in_order, good, 3, 0)}, "SET 1:"},
        {"a record running past the end, in a list in order", {Single(past_in_order, 0)}, "SET 1:"},
    };
    // Also when only the count is wanted, with every list read in parts.
    dk::SearchOptions count_in_parts;
    count_in_parts.write_result = false;
    count_in_parts.threads = 4;
    // One posting per part puts the bad entry in a part of its own, so the failure must be passed
    // on from there to the whole search, with the right set number.
    count_in_parts.part_postings = 1;
    for (const auto& c : cases) {
        for (const dk::SearchOptions& options : {dk::SearchOptions{}, count_in_parts}) {
            SCOPED_TRACE(testing::Message() << c.name << (options.write_result ? "" : ", count only"));
            SetQuery(c.sets);
            EXPECT_EQ(Search(options), dk::kSearchFailed);
            EXPECT_EQ(dk::Hits, 0);
            EXPECT_NE(report_.failure_text.find(c.set_number), std::string::npos) << report_.failure_text;
            EXPECT_NE(report_.failure_text.find("E:\\POST.DAT"), std::string::npos) << report_.failure_text;
            EXPECT_NE(report_.failure_text.find("OUTSIDE THE RECORD FILE E:\\REC.DAT"), std::string::npos);
        }
    }
    SetQuery({Years(1990, 1990, 0)});
    // Only the entry at 15728640 is dropped; the records at 0 and 900 still count.
    EXPECT_EQ(Search(), 2);
    ASSERT_EQ(report_.notices.size(), 1u);
    EXPECT_NE(report_.notices[0].find("DAMAGED"), std::string::npos);
}

}  // namespace
}  // namespace et

namespace et {
namespace {

class SkipFileTest : public EngineTest {};

// A skip file that does not fit the posting file is left alone, with a notice, and the
// lists are read whole: the hits are the same.
TEST_F(SkipFileTest, ThatDoesNotFitIsNotUsed) {
    const Term big = AddTerm(Records(0, 3000, 10));
    const Term small = AddTerm(Records(0, 5, 70));
    OpenPostings();
    std::string good;
    {
        std::ifstream in("POST.SKP", std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), dk::fmt::kSkipHeaderBytes);
    // The block starts come after the header and one entry for each of the two lists, four bytes
    // apiece. The loop below steps through them and raises the first byte of each.
    const auto starts_at = dk::fmt::kSkipHeaderBytes + 2 * dk::fmt::kSkipListBytes;
    std::string shifted = good;  // every block start one on: no block matches its start
    for (size_t at = starts_at; at + 4 <= shifted.size(); at += 4) ++shifted[at];
    std::string other_size = good;
    ++other_size[8];
    struct Case {
        const char* name;
        std::string bytes;
        bool notice;
    };
    const Case cases[] = {
        {"sound", good, false},
        {"block starts that the blocks contradict", shifted, true},
        {"cut short", good.substr(0, good.size() - 4), true},
        {"made for another posting file", other_size, true},
        {"not a skip file", "DKSKIP0 and then some", true},
    };
    dk::SearchOptions probing;
    // Makes the search use the skip file for lists of these sizes; otherwise a bad one could go
    // unnoticed and the expected notice would not come.
    probing.probe_ratio = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is a temporary and is closed at the end of this statement, so the bytes are
        // on disk before the search opens the file.
        std::ofstream("POST.SKP", std::ios::binary | std::ios::trunc) << c.bytes;
        for (const auto& sets : {std::vector{Single(small, 0), Single(big, 1)}, std::vector{Single(big, 0), Single(small, 1)},
                                 std::vector{Single(small, 0), Single(big, 3)}}) {
            SetQuery(sets);
            // The five small records, 0 to 280 in steps of 70, are all in the big list. AND
            // therefore gives 5 in either order, and small NOT big gives 0.
            EXPECT_EQ(Search(probing), sets[1].SearchType == 3 ? 0 : 5);
            EXPECT_EQ(report_.notices.size(), c.notice ? 1u : 0u);
            if (c.notice && !report_.notices.empty()) {
                EXPECT_NE(report_.notices[0].find("THE SKIP FILE"), std::string::npos) << report_.notices[0];
            }
            ExpectSearchMatchesModel(sets);
        }
    }
}

}  // namespace
}  // namespace et

namespace et {
namespace {

class MisalignedSetTest : public EngineTest {};

// A set whose postings do not start at a whole entry (a damaged index) is read as it
// lies, the same in parts on several threads as through the hit files.
TEST_F(MisalignedSetTest, IsReadAsItLiesOnEveryPath) {
    const Term t = AddTerm(Records(0, 200, 10));
    OpenPostings();
    SearchSetData s = Single(t, 0);
    // An entry takes 8 bytes, so the start falls in the middle of one and each entry read joins
    // the halves of two neighbours. With one entry fewer the set still ends inside the list: 4 +
    // 199 * 8 = 1596 of 1600 bytes.
    s.MainAddr += 4;
    s.Count -= 1;
    SetQuery({s});
    // The run through the hit files serves as the reference for the other paths, in place of the
    // model.
    const int32_t on_files = Search(OnFiles());
    ASSERT_GT(on_files, 0) << report_.failure_text;
    const auto expected = ReadHitFile(dk::Lfile);
    dk::SearchOptions parts;
    parts.threads = 4;
    // 199 entries do not divide evenly by 7, so the cuts between parts also leave a short
    // remainder.
    parts.part_postings = 7;
    for (const dk::SearchOptions& options : {dk::SearchOptions{}, parts}) {
        EXPECT_EQ(Search(options), on_files) << report_.failure_text;
        auto file = ReadHitFile(dk::Lfile);
        // The two files may differ in length, so only the stretch both of them have is compared;
        // the number of hits was compared above.
        file.resize(std::min(file.size(), expected.size()));
        EXPECT_EQ(file, std::vector<HitEntry>(expected.begin(), expected.begin() + long(file.size())));
    }
}

}  // namespace
}  // namespace et

// Fixtures of the engine tests: a posting file written by the test, hit files, a year
// table, and a plain in-memory model of what a search yields.
#pragma once

#include "formats/skipfile.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "delvekit.h"
#include "harness.h"
#include "sorthits/sorthits.h"
#include "srch/srch.h"

namespace dk {
inline bool operator==(const HitEntry& a, const HitEntry& b) {
    return a.RecordAddr == b.RecordAddr && a.WordPos == b.WordPos && a.RecordLen == b.RecordLen;
}
inline std::ostream& operator<<(std::ostream& os, const HitEntry& e) {
    return os << "{" << e.RecordAddr << "," << e.WordPos << "," << e.RecordLen << "}";
}
}  // namespace dk

namespace et {

using dk::HitEntry;
using dk::SearchSetData;

inline uint32_t Rand(std::mt19937& rng) { return static_cast<uint32_t>(rng()); }

inline HitEntry H(uint32_t addr, uint16_t pos = 0, uint16_t len = 100) { return {addr, pos, len}; }

inline std::vector<HitEntry> ReadHitFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::vector<HitEntry> v;
    HitEntry e;
    while (in.read(reinterpret_cast<char*>(&e), sizeof e)) v.push_back(e);
    return v;
}
inline void WriteHitFile(const std::string& name, const std::vector<HitEntry>& v) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(HitEntry)));
}
inline bool Exists(const std::string& name) { return std::filesystem::exists(name); }

inline std::vector<HitEntry> Sorted(std::vector<HitEntry> v) {
    std::sort(v.begin(), v.end(), dk::SortsBefore);
    return v;
}

// ---------------------------------------------------------------- the model
// The merges as rules over whole records.
inline std::vector<HitEntry> ModelAnd(const std::vector<HitEntry>& set, const std::vector<HitEntry>& result) {
    std::set<uint32_t> in_result;
    for (const auto& e : result) in_result.insert(e.RecordAddr);
    std::vector<HitEntry> out;
    for (const auto& e : set)
        if (in_result.count(e.RecordAddr)) out.push_back(e);
    return out;
}
inline std::vector<HitEntry> ModelNot(const std::vector<HitEntry>& result, const std::vector<HitEntry>& set) {
    std::set<uint32_t> in_set;
    for (const auto& e : set) in_set.insert(e.RecordAddr);
    std::vector<HitEntry> out;
    for (const auto& e : result)
        if (!in_set.count(e.RecordAddr)) out.push_back(e);
    return out;
}
// A record in both lists: the set's entries replace as many of the result's entries as
// there are, and the result's entries beyond them follow.
inline std::vector<HitEntry> ModelOr(const std::vector<HitEntry>& result, const std::vector<HitEntry>& set) {
    std::map<uint32_t, std::pair<std::vector<HitEntry>, std::vector<HitEntry>>> by_record;
    for (const auto& e : result) by_record[e.RecordAddr].first.push_back(e);
    for (const auto& e : set) by_record[e.RecordAddr].second.push_back(e);
    std::vector<HitEntry> out;
    for (auto& [addr, lists] : by_record) {
        auto& [left, right] = lists;
        out.insert(out.end(), right.begin(), right.end());
        for (size_t i = right.size(); i < left.size(); ++i) out.push_back(left[i]);
    }
    return out;
}
inline std::vector<HitEntry> ModelDedup(const std::vector<HitEntry>& v) {
    std::vector<HitEntry> out;
    for (const auto& e : v)
        if (out.empty() || out.back().RecordAddr != e.RecordAddr) out.push_back(e);
    return out;
}
inline std::vector<HitEntry> ModelAdjacency(const std::vector<HitEntry>& l1, const std::vector<HitEntry>& l2,
                                            int dist) {
    std::map<uint32_t, std::vector<HitEntry>> second;
    for (const auto& e : Sorted(l2)) second[e.RecordAddr].push_back(e);
    std::vector<HitEntry> out;
    std::set<uint32_t> done;
    for (const auto& e : Sorted(l1)) {
        if (done.count(e.RecordAddr) || !second.count(e.RecordAddr)) continue;
        for (const auto& f : second[e.RecordAddr]) {
            if (std::abs(int(e.WordPos) - int(f.WordPos)) <= dist) {
                out.push_back(e);
                done.insert(e.RecordAddr);
                break;
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- fixture
// A search report that keeps what the search told it; poll() asks on_poll when set.
struct RecordingReport : dk::SearchReport {
    void status(std::string_view text) override { statuses.emplace_back(text); }
    void notice(const std::string& text) override { notices.push_back(text); }
    void failure(const std::string& text) override { failure_text = text; }
    void cancelled() override { was_cancelled = true; }
    bool poll() override {
        ++polls;
        return on_poll ? on_poll() : true;
    }
    void clear() {
        statuses.clear();
        notices.clear();
        failure_text.clear();
        was_cancelled = false;
        polls = 0;
    }
    std::vector<std::string> statuses, notices;
    std::string failure_text;
    bool was_cancelled = false;
    uint64_t polls = 0;
    std::function<bool()> on_poll;
};

class EngineTest : public ::testing::Test {
protected:
    // A term's postings in the posting file.
    struct Term {
        int32_t addr = 0;  // byte offset
        int32_t count = 0;
    };

    void SetUp() override {
        dir_ = std::make_unique<dkt::TempDir>();
        dk::ResetSession();
        dkt::install_headless({});
        saved_ = dk::sort_limits();
        UseSmallBlocks();
    }
    void TearDown() override {
        dk::sort_limits() = saved_;
        dk::ResetSession();
        plat::set_backend(nullptr);
        dir_.reset();
    }

    // Blocks of the classic sizes: 8000 entries, file blocks of 64000 bytes.
    static void UseSmallBlocks() {
        auto& l = dk::sort_limits();
        l.block_entries = 8000;
        l.io_entries = 8000;
        l.merge_budget = 24000;
        l.min_run_buffer = 64;
    }

    // The search through the temporary hit files, set by set.
    static dk::SearchOptions OnFiles() {
        dk::SearchOptions o;
        o.memory_entries = 0;
        return o;
    }
    // Runs the search with the recording report.
    int32_t Search(const dk::SearchOptions& options = {}) {
        report_.clear();
        return dk::ExecuteSearch(report_, options);
    }

    Term AddTerm(const std::vector<HitEntry>& entries) {
        Term t{static_cast<int32_t>(postings_.size() * sizeof(HitEntry)),
               static_cast<int32_t>(entries.size())};
        postings_.insert(postings_.end(), entries.begin(), entries.end());
        terms_.push_back(t);
        return t;
    }
    // Writes the posting file and opens it as the session's DBFile[1], and a record file
    // (sparse) that holds every record the tests name, unless record_file_size says less.
    void OpenPostings() {
        WriteHitFile("POST.DAT", postings_);
        plat::map_drive('E', dir_->path().string());
        WriteSkipFile();
        ASSERT_TRUE(dk::DBFile[dk::kPostingFile].open_host((dir_->path() / "POST.DAT").string(), "rb"));
        dk::DbName[dk::kPostingFile] = "E:\\POST.DAT";
        {
            std::ofstream rec("REC.DAT", std::ios::binary | std::ios::trunc);
        }
        std::filesystem::resize_file("REC.DAT", record_file_size);
        dk::DbName[dk::kRecordFile] = "E:\\REC.DAT";
        dk::DBFile[dk::kRecordFile].close();
        ASSERT_TRUE(dk::DBFile[dk::kRecordFile].open_host((dir_->path() / "REC.DAT").string(), "rb"));
    }
    uint64_t record_file_size = uint64_t{1} << 32;
    // The skip file of every term of at least skip_block postings that is in sorted order,
    // with blocks of skip_block postings (none when 0).
    void WriteSkipFile() {
        std::filesystem::remove("POST.SKP");
        if (skip_block == 0) return;
        std::vector<dk::fmt::SkipListEntry> lists;
        for (const Term& t : terms_) {
            const auto list = PostingsOf(t.addr, t.count);
            if (list.size() < skip_block || !std::is_sorted(list.begin(), list.end(), dk::SortsBefore)) continue;
            if (!lists.empty() && lists.back().offset == uint64_t(t.addr)) continue;
            dk::fmt::SkipListEntry e{uint64_t(t.addr), uint32_t(t.count), {}};
            for (size_t i = 0; i < list.size(); i += skip_block) e.block_starts.push_back(list[i].RecordAddr);
            lists.push_back(e);
        }
        std::ofstream("POST.SKP", std::ios::binary)
            << dk::fmt::EncodeSkipFile(postings_.size() * sizeof(HitEntry), skip_block, lists);
    }
    uint32_t skip_block = 3;
    std::vector<HitEntry> PostingsOf(int32_t addr, int32_t count) const {
        const auto first = postings_.begin() + addr / 8;
        return {first, first + count};
    }

    static SearchSetData Single(Term t, int logic, const std::string& index = "WORDS") {
        SearchSetData s;
        s.IndexName = index;
        s.Term1 = "T";
        s.Count = t.count;
        s.MainAddr = t.addr;
        s.Logic = static_cast<int16_t>(logic);
        s.SearchType = static_cast<int16_t>(logic);
        return s;
    }
    static SearchSetData Range(Term lo, Term hi, int logic) {
        SearchSetData s = Single(lo, logic);
        s.Term2 = "U";
        s.Count = (hi.addr - lo.addr) / 8 + hi.count;
        s.Address2 = hi.addr;
        s.SearchType = static_cast<int16_t>(logic + 10);
        return s;
    }
    static SearchSetData Adj(Term a, Term b, int dist, int logic) {
        SearchSetData s = Single(a, logic);
        s.Term2 = "V";
        s.Count2 = b.count;
        s.Address2 = b.addr;
        s.AdjDist = static_cast<int16_t>(dist);
        return s;
    }
    static SearchSetData Years(int first, int last, int logic) {
        SearchSetData s;
        s.IndexName = "Year_Table";
        s.IndexType = '1';
        s.Term1 = "  " + std::to_string(first);
        s.Term2 = "  " + std::to_string(last);
        s.Logic = static_cast<int16_t>(logic);
        s.SearchType = static_cast<int16_t>(logic + 10);
        return s;
    }
    static void SetQuery(const std::vector<SearchSetData>& sets) {
        dk::NumSets = static_cast<int16_t>(sets.size());
        for (size_t i = 0; i < sets.size(); ++i) dk::SearchSet[i] = sets[i];
    }

    // The year table: header, then per record its entry and the flags.
    void WriteYearTable(const std::vector<std::pair<HitEntry, std::string>>& recs, int start_year,
                        int num_years, int declared_recs = -1) {
        std::ofstream out("DB.YRS", std::ios::binary | std::ios::trunc);
        const int16_t header[3] = {static_cast<int16_t>(declared_recs < 0 ? int(recs.size()) : declared_recs),
                                   static_cast<int16_t>(num_years), static_cast<int16_t>(start_year)};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        for (const auto& [e, flags] : recs) {
            out.write(reinterpret_cast<const char*>(&e), sizeof e);
            std::string f = flags;
            f.resize(static_cast<size_t>(num_years), ' ');
            out.write(f.data(), static_cast<std::streamsize>(f.size()));
        }
        dk::YearFile = "DB.YRS";
    }

    // What a query yields, by the model: each set's entries sorted, merged by its
    // operator, repeats removed at the end.
    std::vector<HitEntry> ModelQuery(const std::vector<SearchSetData>& sets,
                                     const std::vector<std::pair<HitEntry, std::string>>* years = nullptr,
                                     int start_year = 0) const {
        std::vector<HitEntry> result;
        for (size_t i = 0; i < sets.size(); ++i) {
            const SearchSetData& s = sets[i];
            std::vector<HitEntry> hits;
            if (s.SearchType >= 10 && s.IndexName.size() >= 10 && years) {
                const int first = std::stoi(s.Term1), last = std::stoi(s.Term2);
                for (const auto& [e, flags] : *years) {
                    bool all = true;
                    for (int y = first; y <= last; ++y) {
                        const int k = y - start_year;
                        all = all && k >= 0 && k < int(flags.size()) && flags[size_t(k)] == '*';
                    }
                    if (all) hits.push_back(e);
                }
            } else if (s.AdjDist != 0) {
                hits = ModelAdjacency(PostingsOf(s.MainAddr, s.Count), PostingsOf(s.Address2, s.Count2), s.AdjDist);
            } else {
                hits = Sorted(PostingsOf(s.MainAddr, s.Count));
            }
            if (i == 0) {
                result = hits;
                continue;
            }
            switch (s.SearchType % 10) {
                case 1: result = ModelAnd(hits, result); break;
                case 2: result = ModelOr(result, hits); break;
                case 3: result = ModelNot(result, hits); break;
                default: break;
            }
        }
        return ModelDedup(result);
    }

    // Runs the search and checks it against the model: count, result file, hit buffer.
    void ExpectSearchMatchesModel(const std::vector<SearchSetData>& sets,
                                  const std::vector<std::pair<HitEntry, std::string>>* years = nullptr,
                                  int start_year = 0) {
        SetQuery(sets);
        const auto expected = ModelQuery(sets, years, start_year);
        // In memory, in memory with every list of 14 postings or more read in parts on
        // four threads (the parts' edges fall inside records), in a budget so small that
        // larger queries go back to the hit files, and through the hit files (riteside.gbg
        // is then the last set's).
        // The bytes budget counts the whole test process (a sanitizer's memory too), so the
        // ways that are to run in memory set none; "bytes spent" takes the budget's path.
        dk::SearchOptions in_memory;
        in_memory.memory_bytes = 0;
        dk::SearchOptions tiny = in_memory;
        tiny.memory_entries = 3000;
        // And in a budget of bytes that the process has spent already: the first list read
        // sends the query back to the hit files, from whatever step (and thread) it is in.
        dk::SearchOptions spent;
        spent.memory_bytes = 1;
        dk::SearchOptions parts = in_memory;
        parts.threads = 4;
        parts.part_postings = 7;
        // And probing every list the skip file names (blocks of three postings) for every
        // AND and NOT whose other side is not longer.
        dk::SearchOptions probing = in_memory;
        probing.probe_ratio = 1;
        // Only the count wanted (as is, and with every list of 14 postings or more read in
        // parts on four threads): the same count, and no hit file made.
        dk::SearchOptions count_only = in_memory;
        count_only.write_result = false;
        dk::SearchOptions count_in_parts = count_only;
        count_in_parts.threads = 4;
        count_in_parts.part_postings = 7;
        for (const dk::SearchOptions& options : {count_only, count_in_parts}) {
            SCOPED_TRACE(options.threads == 4 ? "count only, in parts" : "count only");
            std::filesystem::remove(dk::Lfile);
            EXPECT_EQ(Search(options), static_cast<int32_t>(expected.size())) << report_.failure_text;
            EXPECT_FALSE(Exists(dk::Lfile));
        }
        for (const dk::SearchOptions& options : {in_memory, parts, probing, tiny, spent, OnFiles()}) {
            SCOPED_TRACE(options.memory_entries == 0     ? "on files"
                         : options.memory_entries == 3000 ? "tiny budget"
                         : options.memory_bytes == 1      ? "bytes spent"
                         : options.threads == 4           ? "in parts"
                         : options.probe_ratio == 1       ? "probing"
                                                          : "in memory");
            const int32_t hits = Search(options);
            ASSERT_EQ(hits, static_cast<int32_t>(expected.size())) << report_.failure_text;
            EXPECT_EQ(dk::Hits, hits);
            auto file = ReadHitFile(dk::Lfile);
            ASSERT_GE(file.size(), expected.size());
            file.resize(expected.size());
            EXPECT_EQ(file, expected);
            const size_t in_buffer = std::min<size_t>(expected.size(), dk::kHitBufferEntries);
            EXPECT_EQ(dk::HitBuffer, std::vector<HitEntry>(expected.begin(), expected.begin() + long(in_buffer)));
            EXPECT_FALSE(Exists("hits.gbg"));
        }
    }

    std::unique_ptr<dkt::TempDir> dir_;
    std::vector<HitEntry> postings_;
    std::vector<Term> terms_;
    RecordingReport report_;
    dk::SortLimits saved_;
};

}  // namespace et

// Module-internal state and helpers of SRCH: the shared context of a search
// (searchcontext.h), the posting reader (postingreader.h), the lists in memory and the
// steps that build them.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <span>
#include <string>

#include "formats/skipfile.h"
#include "sorthits/hitio.h"
#include "srch/postingreader.h"
#include "srch/searchcontext.h"
#include "srch/srch.h"

namespace dk::srch {

// ------------------------------------------------------------------ in memory
// The first position of a list ascending by record whose record is not below addr (the
// list's size when there is none).
inline size_t FirstAtOrAbove(std::span<const HitEntry> l, uint32_t addr) {
    return static_cast<size_t>(
        std::lower_bound(l.begin(), l.end(), addr, [](const HitEntry& e, uint32_t a) { return e.RecordAddr < a; }) -
        l.begin());
}
// The first position whose record is above addr.
inline size_t FirstAbove(std::span<const HitEntry> l, uint32_t addr) {
    return static_cast<size_t>(
        std::upper_bound(l.begin(), l.end(), addr, [](uint32_t a, const HitEntry& e) { return a < e.RecordAddr; }) -
        l.begin());
}

// Copies n entries; an empty list may have no storage at all (memcpy needs pointers).
inline void CopyEntries(HitEntry* to, const HitEntry* from, size_t n) {
    if (n > 0) std::memcpy(to, from, n * sizeof(HitEntry));
}

// Thrown when an in-memory search would pass SearchOptions::memory_bytes or memory_entries.
struct OverBudget {};

// The bytes budget of the search held in memory, in force while a MemoryBudgetScope lives:
// CheckMemory throws OverBudget when the process's private resident bytes, with `more`
// bytes about to be written, would pass it. Any thread may call it (each reading costs a
// microsecond: once per chunk read or buffer made); outside the scope it does nothing.
void CheckMemory(size_t more = 0);
class MemoryBudgetScope {
public:
    MemoryBudgetScope();
    ~MemoryBudgetScope();
    MemoryBudgetScope(const MemoryBudgetScope&) = delete;
    MemoryBudgetScope& operator=(const MemoryBudgetScope&) = delete;
};

// Hit entries in memory, not initialised beyond their size; the entries held count
// against the budget of the running search.
class HitList {
public:
    HitList() = default;
    ~HitList();
    HitList(HitList&& o) noexcept;
    HitList& operator=(HitList&& o) noexcept;
    HitList(const HitList&) = delete;
    HitList& operator=(const HitList&) = delete;
    void reserve(size_t n);
    void push_back(const HitEntry& e);
    void set_size(size_t n);
    void clear();
    // Ascending by record, one entry (the first in sorted order) per record.
    void normalize();
    [[nodiscard]] size_t size() const { return size_; }
    HitEntry* data() { return data_.get(); }
    [[nodiscard]] const HitEntry* data() const { return data_.get(); }
    const HitEntry& operator[](size_t i) const { return data_[i]; }
    [[nodiscard]] const HitEntry& back() const { return data_[size_ - 1]; }

private:
    std::unique_ptr<HitEntry[]> data_;
    size_t size_ = 0, cap_ = 0;
};

// An output that appends runs to a list.
class ListOutput final : public RunOutput {
public:
    explicit ListOutput(HitList& list) : list_(list) {}
    void emit(std::span<HitEntry> run) override {
        list_.reserve(list_.size() + run.size());
        std::memcpy(list_.data() + list_.size(), run.data(), run.size_bytes());
        list_.set_size(list_.size() + run.size());
    }
    [[nodiscard]] bool can_rewind() const override { return true; }
    size_t mark() override { return list_.size(); }
    void rewind(size_t mark) override { list_.set_size(std::min(mark, list_.size())); }

private:
    HitList& list_;
};

// Threads a search step may use (SearchOptions::threads, or the machine's, at most 12).
unsigned SearchThreads();
// Calls job(i, stop) for every i below n on as many threads at once (the threads of a pool
// kept for the process), job 0 on this thread (the only one that may poll), and waits for
// all; called from within a job, it runs them all on that job's thread. When a job throws,
// stop turns true for the others, and the first exception is thrown on once all have
// ended.
void RunParallel(size_t n, const std::function<void(size_t, const std::atomic<bool>& stop)>& job);

// The least entries of a part of a merge or sort step: such a step costs several times
// what reading an entry does, so its parts are smaller than a reading part.
inline size_t MergePart() { return std::max<size_t>(1, Options().part_postings / 4); }

// Sorts n entries by SortKey into out (room for n) and keeps the first entry of each
// record; the number kept. done_with_in, when given, is called once `in` is no longer read
// (its owner may free it before the sort's scratch is made).
size_t SortKeepingFirsts(const HitEntry* in, size_t n, HitEntry* out, const std::function<void()>& done_with_in = {});

// A set read in parts combined, part by part as it is read, with a list ascending by
// record with one entry per record: of the set's records, those the list has (InOther),
// those it lacks (NotInOther), or the list's entries of the records both have
// (OthersEntry). The list may be given as pieces side by side (the records of each below
// those of the next), as a set read in parts is handed on.
struct ReadFilter {
    enum class Keep { InOther, NotInOther, OthersEntry } keep;
    std::span<const std::span<const HitEntry>> other;
};
// The set's run of postings combined with the filter's list as it is read (combined), when
// the run is long enough to be read in parts; when it is not in sorted order, its entries
// as read instead (not combined: the caller sorts them and combines them as usual).
// Nothing for a run too short for parts.
struct FilteredRead {
    HitList list;
    bool combined = false;
};
std::optional<FilteredRead> ReadFiltered(int64_t offset, size_t count, int s_num, const ReadFilter& filter);

// Reads a run of postings in parts, reduced (as ReadReduced does), and hands the parts'
// entries, side by side in record order, to the sink (Handed). A run too short for parts
// is not read (TooShort); one not in sorted order has its parts put side by side in list,
// to be sorted, and nothing handed (NotInOrder).
using PartsSink = std::function<void(std::span<const std::span<const HitEntry>>)>;
enum class PartsRead { TooShort, Handed, NotInOrder };
PartsRead ReadInPartsTo(int64_t offset, size_t count, int s_num, const PartsSink& sink, HitList& list);

// The hits of an adjacency set whose lists are long and in order, found in parts on several
// threads: one list per part, in record order. Nothing when the set cannot be searched so
// (AdjacencyOnOneThread then searches it).
std::optional<std::vector<std::vector<HitEntry>>> AdjacencyInParts(int s_num);
// The hits of an adjacency set to the output, found on one thread; their number.
int32_t AdjacencyOnOneThread(int s_num);

// Reduces in[0..n) (n > 0), which follow *prev when there is one, into out (which holds
// n entries and does not overlap in): of each stretch of one record its first entry, and
// of a record whose stretch starts a new ordered stretch of the run (an entry below the one
// before it) that entry too; in sorted order, that is the first entry of each record, else
// the first of each record in each ordered stretch (the list is sorted later). `wide`
// allows the processor's vector registers where it has them (the result is the same).
// The kept entries' records are checked against a record file of record_file_size bytes.
struct Reduced {
    size_t kept = 0;
    bool ordered = true;         // in sorted order (and so reduced); else reduced by ordered stretches
    bool records_inside = true;  // every kept entry's record lies inside the record file
};
Reduced ReduceChunk(const HitEntry* in, size_t n, const HitEntry* prev, HitEntry* out, uint64_t record_file_size,
                    bool wide = true);

// Appends a run of postings to the list, keeping of each stretch of entries of one record
// its first; false when the list needs sorting (the postings were not in record order, or
// a record's entries not in word order: then all of them were kept).
bool ReadReduced(int64_t offset, size_t count, int s_num, HitList& list);
// One set's hits as a list.
HitList GatherList(int s);

// Two lists ascending by record, one entry per record, merged: And keeps b's entry of each
// record in both, Not a's records that b lacks, Or the records of either (b's entry on a
// record in both).
enum class Merge { And, Not, Or };
// The merges' kernels into o (room for what they may keep): AndInto keeps b's entries of
// the records in both, NotInto a's records that b lacks, OrInto the records of either.
// AndInto may write over b as it goes (o at b), NotInto over a (o at a).
size_t AndInto(std::span<const HitEntry> a, std::span<const HitEntry> b, HitEntry* o);
size_t NotInto(std::span<const HitEntry> a, std::span<const HitEntry> b, HitEntry* o);
size_t OrInto(std::span<const HitEntry> a, std::span<const HitEntry> b, HitEntry* o);
HitList MergeLists(Merge m, const HitList& a, const HitList& b);
// The records of all the lists (which it empties); on a record in several, the entry of
// the last list that has it.
HitList OrLists(std::vector<HitList>& lists);
// Appends the pieces to the list side by side, copied on as many threads.
void JoinParts(std::span<const std::span<const HitEntry>> pieces, HitList& list);
// The first n entries of each buffer, as pieces.
std::vector<std::span<const HitEntry>> PiecesOf(const std::vector<std::unique_ptr<HitEntry[]>>& bufs,
                                                const std::vector<size_t>& n);
// ------------------------------------------------------------------ skipping
// The database's skip file is opened at most once while a SkipScope lives.
class SkipScope {
public:
    SkipScope();
    ~SkipScope();
    SkipScope(const SkipScope&) = delete;
    SkipScope& operator=(const SkipScope&) = delete;
};
// Thrown when a block read contradicts the skip file; the file is then dropped.
struct StaleSkips {};
void DropSkips();

// A set's posting list that the skip file names: a record's first entry found by reading
// the one block (or two) that can hold it.
class ListProbe {
public:
    // Nothing unless the set is one list that the skip file names.
    static std::optional<ListProbe> For(const SearchSetData& set);
    // The first entry (in sorted order) of record addr in the list, if it has one; calls
    // in ascending order of addr are the cheapest. Throws StaleSkips.
    std::optional<HitEntry> first_entry(uint32_t addr, int s_num);
    [[nodiscard]] uint32_t count() const { return list_.count; }

private:
    explicit ListProbe(const fmt::SkipList& list);
    const std::vector<HitEntry>& load(size_t j, int s_num);
    fmt::SkipList list_;
    std::vector<HitEntry> block_;
    size_t loaded_ = SIZE_MAX;
    size_t last_ = 0;
};

// The whole query in memory; the number of hit records, or -1 when the free-space check
// fails. Throws OverBudget when the lists would not fit.
int32_t RunInMemory(int32_t needed);

}  // namespace dk::srch

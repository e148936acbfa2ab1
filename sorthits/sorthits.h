// Module SORTHITS: sorting of hit entries into temporary hit files and the AND/OR/NOT
// merges of the result so far ("leftside.gbg") with the next search set ("riteside.gbg").
//
// Every file operation that fails throws SearchError with a message for the user; the
// search (ExecuteSearch) catches it and reports the search as failed. Every block of work
// calls PollWork, which throws SearchCancelled when the caller's poll asks to stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "delvekit.h"
#include "formats/skipfile.h"

namespace dk {

struct SearchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct SearchCancelled {};

// The caller's poll while a PollScope lives (see SearchReport::poll in srch/srch.h).
class PollScope {
public:
    explicit PollScope(std::function<bool()> poll);
    ~PollScope();
    PollScope(const PollScope&) = delete;
    PollScope& operator=(const PollScope&) = delete;

private:
    std::function<bool()> saved_;
};
// Called once per block of work; throws SearchCancelled when the poll returns false.
void PollWork();

// Block sizes of the sort and the merges (in entries). The search allocates four sort
// blocks; file reads and writes go in I/O blocks; merge_budget bounds the read buffers of
// an external merge, whatever the number of runs. Tests shrink them to reach many blocks
// with few entries.
struct SortLimits {
    size_t block_entries = size_t{1} << 18;   // one sort block (2 MiB)
    size_t io_entries = size_t{1} << 13;      // one file block (64 KiB)
    size_t merge_budget = size_t{1} << 21;    // all run buffers of one merge (16 MiB)
    size_t min_run_buffer = 512;              // smallest read buffer of one run (4 KiB)
};
SortLimits& sort_limits();

// Order of the sort: record address, then word position (then record length, which is
// the same for every entry of one record, so equal keys mean identical entries). It is
// the order the skip file promises of the lists it names.
inline uint64_t SortKey(const HitEntry& e) { return fmt::PostingOrderKey(e); }
inline bool SortsBefore(const HitEntry& a, const HitEntry& b) { return SortKey(a) < SortKey(b); }
// Whether n entries are in sorted order, the first not below the key `before` (0 for no
// entry before them); without branches on the data. `before` ends as the last one's key.
inline bool InSortedOrder(const HitEntry* e, size_t n, uint64_t& before) {
    uint32_t descents = 0;
    uint64_t prev = before;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = SortKey(e[i]);
        descents |= static_cast<uint32_t>(key < prev);
        prev = key;
    }
    before = prev;
    return descents == 0;
}

// Sorts entries in place by SortKey in O(n log n) on any input and in O(n) on input that
// is already in order. Ordered stretches are found and merged through scratch (when
// scratch is smaller than entries, a buffer of the size needed is allocated).
void QWIKSORT(std::span<HitEntry> entries, std::span<HitEntry> scratch = {});

// Creates (truncates) the temporary hit file that MERGE_BUFFERS appends runs to and
// MERGE_FILES sorts.
void MAKE_TEMP(const std::string& name);

// Merges up to three sorted runs (an empty span for a missing one) into one run and
// appends it to the temporary file; out is a scratch block for the output. With
// first_per_record only the first entry (in sorted order) of each record is written.
void MERGE_BUFFERS(std::span<const HitEntry> run1, std::span<const HitEntry> run2,
                   std::span<const HitEntry> run3, std::span<HitEntry> out,
                   bool first_per_record = false);

// Sorts the temporary file into one hit list under its own name (using "merged.txt" as
// work file) and closes it; returns its number of entries. With first_per_record only the
// first entry of each record is kept.
uint64_t MERGE_FILES(bool first_per_record = false);

// The logical merges: each returns the number of entries written; afterwards
// "leftside.gbg" holds the merged list and "hits.gbg" does not exist.
uint64_t MERGE_AND();
uint64_t MERGE_OR();
uint64_t MERGE_NOT();

}  // namespace dk

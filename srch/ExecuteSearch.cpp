// Runs the query: for each search set its hits are gathered and sorted into a temporary
// hit file, then combined with the result so far; repeats of a record are removed last.
#include <algorithm>
#include <limits>
#include <new>

#include "platform/memory.h"
#include "srch/srch_internal.h"

namespace dk {

namespace {


// Appends n entries to a block at `kept`, leaving out every entry that directly follows
// an entry of the same record that sorts before it (such an entry is never its record's
// first). Returns the new number of entries in the block.
size_t AppendFirstEntries(const HitEntry* from, size_t n, HitEntry* block, size_t kept) {
    size_t i = 0;
    if (kept == 0 && n > 0) block[kept++] = from[i++];
    uint32_t last_addr = block[kept - 1].RecordAddr;
    uint32_t last_tail = (uint32_t{block[kept - 1].WordPos} << 16) | block[kept - 1].RecordLen;
    for (; i < n; ++i) {  // without branches: the entry is always stored, and kept moves on or not
        const HitEntry cur = from[i];
        const uint32_t tail = (uint32_t{cur.WordPos} << 16) | cur.RecordLen;
        const bool keep = cur.RecordAddr != last_addr || tail < last_tail;
        block[kept] = cur;
        kept += keep;
        last_addr = keep ? cur.RecordAddr : last_addr;
        last_tail = keep ? tail : last_tail;
    }
    return kept;
}

// The postings of a term or range, read in small chunks (so that they are still in the
// cache when they are looked at) into blocks; each block is sorted, and every three
// sorted blocks become one run. Returns the number of blocks still unmerged.
int GatherPostings(int s) {
    const SearchSetData& set = SearchSet[s];
    if (set.Count < 0 || set.MainAddr < 0)
        hitio::Fail("SEARCH FAILED: SEARCH SET " + std::to_string(s + 1) + " IS DAMAGED");
    srch::WorkArea& w = srch::Work();
    const size_t block = w.buf(0).size();
    const size_t chunk = std::min(block, srch::kReadChunk);
    const bool reduce = srch::Options().first_per_record;
    int64_t offset = set.MainAddr;
    size_t left = static_cast<size_t>(set.Count);
    int bufnum = 0;
    while (left > 0) {
        HitEntry* dst = w.buf(bufnum).data();
        size_t kept = 0;
        while (left > 0 && kept + std::min(left, chunk) <= block) {
            const size_t n = std::min(left, chunk);
            const srch::PostingReader& reader = srch::Postings();
            if (reduce) {
                const std::span<const HitEntry> in = reader.read(offset, n, w.staging().span(), s);
                reader.check_records(in.data(), n, s);
                kept = AppendFirstEntries(in.data(), n, dst, kept);
            } else {
                reader.read_into(offset, n, dst + kept, s);
                reader.check_records(dst + kept, n, s);
                kept += n;
            }
            offset += static_cast<int64_t>(n * sizeof(HitEntry));
            left -= n;
            PollWork();
        }
        srch::ShowStatus(srch::kSorting);
        QWIKSORT({dst, kept}, w.buf(3).span());
        w.fill[bufnum] = kept;
        if (bufnum == 2) {
            BufMerge(3);
            bufnum = 0;
        } else {
            ++bufnum;
        }
    }
    return bufnum;
}

// Gathers one set's hits into the temporary file MAKE_TEMP opened (runs appended
// directly, or blocks left in the work buffers); returns the number of blocks left.
int GatherHits(int s) {
    const SearchSetData& set = SearchSet[s];
    if (srch::IsYearTableSet(set)) {
        SearchYearTable(s);
        return 0;
    }
    if (set.AdjDist != 0) {
        AdjacencySearch(s);
        return 0;
    }
    return GatherPostings(s);
}

uint64_t CombineWithResult(int16_t search_type, uint64_t current) {
    switch (search_type) {
        case 1: case 11: case 21: case 31: return MERGE_AND();
        case 2: case 12: case 22: case 32: return MERGE_OR();
        case 3: case 13: case 23: case 33: return MERGE_NOT();
        default: return current;  // no operator: the set is gathered and ignored
    }
}

int32_t AsCount(uint64_t n) {
    return static_cast<int32_t>(std::min<uint64_t>(n, std::numeric_limits<int32_t>::max()));
}

// After a failure or a cancel: no result, no open file, none of the search's files (a
// partial "leftside.gbg" is no result).
void ForgetResult() {
    hitio::TempRuns().close();
    for (const std::string& name : {Lfile, Rfile, HitsFile, MergedFile}) plat::remove_file(name);
    Hits = 0;
    HitBuffer.clear();
}

// Set by set through the temporary hit files.
int32_t RunQueryOnFiles(int32_t needed) {
    using srch::EnoughSpace;
    const bool reduce = srch::Options().first_per_record;
    SearchReport& report = srch::Report();
    srch::ShowStatus(srch::kSearching);
    report.active_set(0, true);
    if (!EnoughSpace(needed)) return -1;
    MAKE_TEMP(Lfile);
    BufMerge(GatherHits(0));
    uint64_t hits = MERGE_FILES(reduce);
    Hits = AsCount(hits);
    report.active_set(0, false);
    if (NumSets > 1) srch::ShowStatus(srch::kSearching);
    for (int s = 1; s < NumSets; ++s) {
        if (!EnoughSpace(needed)) return -1;
        report.active_set(s, true);
        MAKE_TEMP(Rfile);
        BufMerge(GatherHits(s));
        MERGE_FILES(reduce);
        srch::ShowStatus(srch::kMerging);
        hits = CombineWithResult(SearchSet[s].SearchType, hits);
        Hits = AsCount(hits);
        report.active_set(s, false);
    }
    return RemoveDups();
}

int32_t RunQuery() {
    const int32_t needed = srch::SpaceNeeded();
    if (srch::Options().memory_entries > 0) {
        try {
            return srch::RunInMemory(needed);
        } catch (const srch::OverBudget&) {
            // too large for memory: through the hit files, with what the lists held given back
            plat::release_free_memory();
        }
    }
    return RunQueryOnFiles(needed);
}

}  // namespace

int32_t ExecuteSearch(SearchReport& report, const SearchOptions& options) {
    HitBuffer.clear();
    int32_t result = kSearchFailed;
    const srch::RunScope run(report, options);
    try {
        const PollScope poll([&report] { return report.poll(); });
        srch::WorkSession work;
        result = RunQuery();
        Hits = result;
    } catch (const SearchError& e) {
        ForgetResult();
        report.failure(e.what());
    } catch (const std::bad_alloc&) {
        ForgetResult();
        report.failure("SEARCH FAILED: NOT ENOUGH MEMORY");
    } catch (const SearchCancelled&) {
        ForgetResult();
        result = kSearchCancelled;
        report.cancelled();
    }
    report.finished();
    return result;
}

}  // namespace dk

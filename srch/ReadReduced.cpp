// A set's run of postings into a list, keeping of each stretch of entries of one record
// its first. A long run is split into parts reduced on several threads at once, each into
// a buffer of its own; the parts are then put side by side in the list, or first combined
// with another list (ReadFiltered), or handed on as they are (ReadInPartsTo). A short run,
// or one that cannot be split, is read on the search's own thread.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "srch/srch_internal.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace dk::srch {

namespace {

// The kept entries' records checked against the record file: of entries in sorted order,
// none can pass its end when the last record starts a longest record before it.
bool KeptInsideRecordFile(const HitEntry* kept, size_t k, bool ordered) {
    if (k == 0) return true;
    const auto size = static_cast<uint64_t>(Work().record_file_size);
    constexpr uint64_t kLongestRecord = UINT16_MAX;
    if (ordered && uint64_t{kept[k - 1].RecordAddr} + kLongestRecord <= size) return true;
    return RecordsInsideRecordFile(kept, k);
}

// The reduction of one entry after another, a state carried from entry to entry.
struct ReduceState {
    uint64_t before;     // the key of the entry before
    uint32_t prev_addr;  // its record
    uint32_t descents = 0;
    size_t k = 0;
    void step(const HitEntry& e, HitEntry* out) {
        const uint64_t key = SortKey(e);
        const auto descent = static_cast<uint32_t>(key < before);
        descents |= descent;
        out[k] = e;
        k += static_cast<uint32_t>(e.RecordAddr != prev_addr) | descent;  // a new record, or a new ordered stretch
        before = key;
        prev_addr = e.RecordAddr;
    }
};

// Entries i..n of in, one after another.
void ReduceEntries(const HitEntry* in, size_t i, size_t n, HitEntry* out, ReduceState& st) {
    for (; i < n; ++i) st.step(in[i], out);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define DK_REDUCE_AVX2 1
// For each mask of the entries kept of four (bit j: entry j), the 32-bit lanes that move
// them to the front.
struct CompressTable {
    alignas(32) uint32_t lanes[16][8];
};
constexpr CompressTable MakeCompressTable() {
    CompressTable t{};
    for (uint32_t m = 0; m < 16; ++m) {
        uint32_t to = 0;
        for (uint32_t j = 0; j < 4; ++j) {
            if ((m >> j & 1) == 0) continue;
            t.lanes[m][2 * to] = 2 * j;
            t.lanes[m][2 * to + 1] = 2 * j + 1;
            ++to;
        }
    }
    return t;
}
constexpr CompressTable kCompress = MakeCompressTable();

// Four entries at a time: each entry's key and record against those of the entry before
// it (one load a place back), the kept ones moved to the front and stored together.
__attribute__((target("avx2,popcnt"))) void ReduceEntriesAvx2(const HitEntry* in, size_t i, size_t n,
                                                                HitEntry* out, ReduceState& st) {
    // The bytes of each entry as its key (record, word position, record length) read as a
    // signed number, so that the signed compare orders keys as unsigned.
    const __m256i to_key = _mm256_setr_epi8(6, 7, 4, 5, 0, 1, 2, 3, 14, 15, 12, 13, 8, 9, 10, 11,  //
                                            6, 7, 4, 5, 0, 1, 2, 3, 14, 15, 12, 13, 8, 9, 10, 11);
    const __m256i sign = _mm256_set1_epi64x(INT64_MIN);
    __m256i descents = _mm256_setzero_si256();
    size_t k = st.k;
    for (; i + 4 <= n; i += 4) {
        const __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i - 1));
        const __m256i kc = _mm256_xor_si256(_mm256_shuffle_epi8(cur, to_key), sign);
        const __m256i kp = _mm256_xor_si256(_mm256_shuffle_epi8(prev, to_key), sign);
        const __m256i down = _mm256_cmpgt_epi64(kp, kc);
        descents = _mm256_or_si256(descents, down);
        // The record's lane of each entry equal to the one before, moved to the sign bit.
        const __m256i same = _mm256_slli_epi64(_mm256_cmpeq_epi32(cur, prev), 32);
        const auto keep = static_cast<uint32_t>(
            (~_mm256_movemask_pd(_mm256_castsi256_pd(same)) | _mm256_movemask_pd(_mm256_castsi256_pd(down))) & 0xF);
        const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompress.lanes[keep]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permutevar8x32_epi32(cur, lanes));
        k += static_cast<size_t>(__builtin_popcount(keep));
    }
    st.k = k;
    st.descents |= static_cast<uint32_t>(!_mm256_testz_si256(descents, descents));
    st.before = SortKey(in[i - 1]);  // i > 0: the first entry went one by one
    st.prev_addr = in[i - 1].RecordAddr;
    ReduceEntries(in, i, n, out, st);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return has;
}
#endif

}  // namespace

std::span<HitEntry> ThreadChunk(size_t which) {
    thread_local std::array<std::vector<HitEntry>, 2> chunks;
    std::vector<HitEntry>& c = chunks.at(which);
    if (c.empty()) c.resize(kReadChunk);
    return c;
}

// One pass without branches on the data finds the order and the entries kept (four at a
// time where the processor has 256-bit integer registers); the records are checked on
// those kept (a dropped entry has the record of a kept one), far fewer for a frequent term.
Reduced ReduceChunk(const HitEntry* in, size_t n, const HitEntry* prev, HitEntry* out, bool wide) {
    ReduceState st{prev ? SortKey(*prev) : 0, prev ? prev->RecordAddr : ~in[0].RecordAddr};
    st.step(in[0], out);
#ifdef DK_REDUCE_AVX2
    if (wide && HasAvx2()) ReduceEntriesAvx2(in, 1, n, out, st);
    else ReduceEntries(in, 1, n, out, st);
#else
    ReduceEntries(in, 1, n, out, st);
#endif
    return {st.k, st.descents == 0, KeptInsideRecordFile(out, st.k, st.descents == 0)};
}

namespace {

// The postings of a run on the search's own thread, read a chunk at a time. False when
// the list needs sorting.
bool ReadReducedHere(int64_t offset, size_t count, int s_num, HitList& list) {
    WorkArea& w = Work();
    const size_t chunk = std::min(w.staging().size(), kReadChunk);
    bool ordered = true;
    HitEntry last{};
    bool any = false;
    // Room for the most the run can keep, in address space only: pages never written cost
    // nothing, and the list does not move as it grows.
    list.reserve(std::min(count, Options().memory_entries) + chunk);
    for (size_t left = count; left > 0;) {
        const size_t n = std::min(left, chunk);
        ReadPostings(offset, w.staging().data(), n, s_num, false);  // the entries kept are checked below
        const HitEntry* in = w.staging().data();
        list.reserve(list.size() + n);
        HitEntry* out = list.data() + list.size();
        const Reduced r = ReduceChunk(in, n, any ? &last : nullptr, out);
        last = in[n - 1];
        any = true;
        ordered &= r.ordered;
        // A dropped entry has the record of a kept one: the kept ones are all that count.
        if (!r.records_inside) CheckRecords(out, r.kept, s_num);
        list.set_size(list.size() + r.kept);
        offset += static_cast<int64_t>(n * sizeof(HitEntry));
        left -= n;
        PollWork();
    }
    return ordered;
}

// One thread's share of a run and what it made of it.
struct Part {
    int64_t offset = 0;  // of its first posting in the posting file
    size_t count = 0;
    size_t kept = 0;
    bool ordered = true;
    bool records_inside = true;
    bool read_whole = true;
    HitEntry first{}, last{};  // its first and last postings
};

// Reads the part a chunk at a time into a buffer of this thread, at its place in the file
// (safe beside the other threads' reads), and reduces it. Copying the postings out of the
// page cache costs less than mapping the file: a mapped page's first touch stops the
// thread for the kernel, and mapping and unmapping stall every thread of the process.
void ReducePart(Part& part, HitEntry* out, const std::atomic<bool>& stop, bool poll) {
    const plat::File& postings = DBFile[kPostingFile];
    int64_t offset = part.offset;
    const std::span<HitEntry> chunk = ThreadChunk(0);
    bool any = false;
    for (size_t left = part.count; left > 0;) {
        if (stop.load(std::memory_order_relaxed)) return;
        const size_t n = std::min(left, kReadChunk);
        if (postings.read_at(chunk.data(), n * sizeof(HitEntry), offset) != n * sizeof(HitEntry)) {
            part.read_whole = false;
            return;
        }
        const HitEntry* in = chunk.data();
        if (!any) part.first = in[0];
        const Reduced r = ReduceChunk(in, n, any ? &part.last : nullptr, out + part.kept);
        any = true;
        part.ordered &= r.ordered;
        part.records_inside &= r.records_inside;
        part.kept += r.kept;
        part.last = in[n - 1];
        offset += static_cast<int64_t>(n * sizeof(HitEntry));
        left -= n;
        if (poll) PollWork();
    }
}

// The filter's kernel on entries of the part and the stretch of the list that shares
// their records, into o.
size_t FilterStretch(ReadFilter::Keep keep, std::span<const HitEntry> mine, std::span<const HitEntry> other,
                     HitEntry* o) {
    switch (keep) {
        case ReadFilter::Keep::InOther: return AndInto(other, mine, o);
        case ReadFilter::Keep::NotInOther: return NotInto(mine, other, o);
        case ReadFilter::Keep::OthersEntry: return AndInto(mine, other, o);
    }
    return 0;
}

// Whether the filter's output may take the place of the part's entries as it is made: it
// keeps the part's own entries, each written no later than it is read.
bool FiltersInPlace(ReadFilter::Keep keep) { return keep != ReadFilter::Keep::OthersEntry; }

// The filter applied to a part's reduced entries (in sorted order), in their place or (for
// the list's entries) into `out`; the entries kept. Each piece of the list meets the part's
// entries within its records; the entries between pieces meet none.
std::span<const HitEntry> Filter(const ReadFilter& f, HitEntry* entries, size_t n, std::unique_ptr<HitEntry[]>& out) {
    HitEntry* o = entries;
    if (!FiltersInPlace(f.keep)) {
        out = std::make_unique_for_overwrite<HitEntry[]>(std::max<size_t>(1, n));
        o = out.get();
    }
    if (n == 0) return {};
    const std::span<const HitEntry> mine(entries, n);
    const uint32_t lowest = mine.front().RecordAddr, highest = mine.back().RecordAddr;
    size_t k = 0, at = 0;  // the part's entries before `at` are done
    for (const std::span<const HitEntry> piece : f.other) {
        if (piece.empty() || piece.back().RecordAddr < lowest) continue;
        if (piece.front().RecordAddr > highest) break;
        const size_t from = at + FirstAtOrAbove(mine.subspan(at), piece.front().RecordAddr);
        const size_t to = from + FirstAbove(mine.subspan(from), piece.back().RecordAddr);
        k += FilterStretch(f.keep, mine.subspan(at, from - at), {}, o + k);
        // The piece's records in the part's range only.
        const size_t first = FirstAtOrAbove(piece, lowest);
        const std::span<const HitEntry> shared = piece.subspan(first, FirstAbove(piece.subspan(first), highest));
        k += FilterStretch(f.keep, mine.subspan(from, to - from), shared, o + k);
        at = to;
    }
    k += FilterStretch(f.keep, mine.subspan(at), {}, o + k);
    return {o, k};
}

// Splits the run into parts reduced (and filtered) on as many threads at once, each into a
// buffer of its own, then hands them to the sink or copies them into the list side by side
// (again on as many threads, so that the list's new pages are touched in parallel too).
// False when the list needs sorting: the parts (not handed on) are then put side by side
// in the list.
bool ReadReducedInParts(int64_t offset, size_t count, size_t parts_n, int s_num, HitList& list,
                        const ReadFilter* filter = nullptr, const PartsSink* sink = nullptr) {
    if (!DBFile[kPostingFile].is_open()) hitio::Fail("SEARCH FAILED: THE POSTING FILE IS NOT OPEN");
    std::vector<Part> parts(parts_n);
    std::vector<std::unique_ptr<HitEntry[]>> reduced(parts_n);
    for (size_t p = 0, at = 0; p < parts_n; ++p) {
        parts[p].count = count / parts_n + (p < count % parts_n ? 1 : 0);
        parts[p].offset = offset + static_cast<int64_t>(at * sizeof(HitEntry));
        at += parts[p].count;
    }
    std::vector<std::unique_ptr<HitEntry[]>> filtered_buf(filter ? parts_n : 0);
    std::vector<std::optional<std::span<const HitEntry>>> filtered(parts_n);  // of the parts filtered
    RunParallel(parts_n, [&](size_t p, const std::atomic<bool>& stop) {
        reduced[p] = std::make_unique_for_overwrite<HitEntry[]>(parts[p].count);
        ReducePart(parts[p], reduced[p].get(), stop, p == 0);
        if (filter && parts[p].ordered && parts[p].read_whole && parts[p].records_inside)
            filtered[p] = Filter(*filter, reduced[p].get(), parts[p].kept, filtered_buf[p]);
    });
    const bool in_place = filter && FiltersInPlace(filter->keep);  // a filtered part's entries as read are gone
    // A record that spans two parts keeps the entry of the first.
    bool ordered = true;
    for (size_t p = 0; p < parts_n; ++p) {
        const Part& part = parts[p];
        if (!part.read_whole)
            hitio::Fail("SEARCH FAILED: POSTING FILE TOO SHORT FOR SEARCH SET " + std::to_string(s_num + 1));
        if (!part.records_inside) CheckRecords(reduced[p].get(), part.kept, s_num);
        ordered &= part.ordered;
        if (p > 0 && SortKey(part.first) < SortKey(parts[p - 1].last)) ordered = false;  // both kept: the sort chooses
    }
    // The parts' entries side by side: filtered, or (not in order, to be sorted and then
    // combined) as read. A part filtered in place then gives its filtered entries, which are
    // its entries that the combining keeps. A first entry of a record the part before kept
    // goes (filtered the same way: the filter asks only for the record).
    std::vector<std::span<const HitEntry>> pieces;
    for (size_t p = 0; p < parts_n; ++p) {
        const std::span<const HitEntry> e = filtered[p] && (ordered || in_place)
                                                ? *filtered[p]
                                                : std::span<const HitEntry>(reduced[p].get(), parts[p].kept);
        const bool spans_cut = ordered && p > 0 && parts[p].first.RecordAddr == parts[p - 1].last.RecordAddr;
        pieces.push_back(e.subspan(spans_cut && !e.empty() && e[0].RecordAddr == parts[p - 1].last.RecordAddr ? 1 : 0));
    }
    if (sink && ordered) (*sink)(pieces);
    else JoinParts(pieces, list);  // a list not in order is put side by side for sorting
    return ordered;
}

// Parts for a run read in parts on several threads; 0 when it is too short (or longer than
// the lists may hold).
size_t PartsFor(size_t count) {
    const size_t parts = std::min<size_t>(SearchThreads(), count / std::max<size_t>(1, Options().part_postings));
    return parts < 2 || count > Options().memory_entries ? 0 : parts;
}

}  // namespace

std::optional<FilteredRead> ReadFiltered(int64_t offset, size_t count, int s_num, const ReadFilter& filter) {
    const size_t parts = PartsFor(count);
    if (parts == 0) return std::nullopt;
    FilteredRead read;
    read.combined = ReadReducedInParts(offset, count, parts, s_num, read.list, &filter);
    return read;
}

PartsRead ReadInPartsTo(int64_t offset, size_t count, int s_num, const PartsSink& sink, HitList& list) {
    const size_t parts = PartsFor(count);
    if (parts == 0) return PartsRead::TooShort;
    return ReadReducedInParts(offset, count, parts, s_num, list, nullptr, &sink) ? PartsRead::Handed
                                                                                 : PartsRead::NotInOrder;
}

bool ReadReduced(int64_t offset, size_t count, int s_num, HitList& list) {
    if (const size_t parts = PartsFor(count)) return ReadReducedInParts(offset, count, parts, s_num, list);
    return ReadReducedHere(offset, count, s_num, list);
}

}  // namespace dk::srch

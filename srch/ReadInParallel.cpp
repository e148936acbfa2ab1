// A set's run of postings into a list, keeping of each stretch of entries of one record
// its first. A long run is split into parts read and reduced on several threads at once,
// each into a buffer of its own; the parts are then put side by side in the list, or first
// combined with another list (ReadFiltered), or handed on as they are (ReadInPartsTo). A
// short run, or one that cannot be split, is read on the search's own thread.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "srch/srch_internal.h"

namespace dk::srch {

namespace {

// The postings of a run on the search's own thread, read a chunk at a time. False when
// the list needs sorting.
bool ReadReducedHere(int64_t offset, size_t count, int s_num, HitList& list) {
    const PostingReader& reader = Postings();
    PostingChunks chunks(offset, count, s_num, Work().staging().span());
    bool ordered = true;
    HitEntry last{};
    bool any = false;
    // Room for the most the run can keep, in address space only: pages never written cost
    // nothing, and the list does not move as it grows.
    list.reserve(std::min(count, Options().memory_entries) + kReadChunk);
    for (std::span<const HitEntry> in = chunks.next(); !in.empty(); in = chunks.next()) {
        const size_t n = in.size();
        list.reserve(list.size() + n);
        HitEntry* out = list.data() + list.size();
        const Reduced r = ReduceChunk(in.data(), n, any ? &last : nullptr, out, reader.record_file_size());
        last = in[n - 1];
        any = true;
        ordered &= r.ordered;
        // A dropped entry has the record of a kept one: the kept ones are all that count.
        if (!r.records_inside) reader.check_records(out, r.kept, s_num);
        list.set_size(list.size() + r.kept);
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
    HitEntry first{}, last{};  // its first and last postings
};

// Reads the part a chunk at a time (into a buffer of this thread, when the reader copies)
// and reduces it.
void ReducePart(Part& part, int s_num, HitEntry* out, const std::atomic<bool>& stop, bool poll) {
    const uint64_t records = Postings().record_file_size();
    PostingChunks chunks(part.offset, part.count, s_num, ThreadChunk(0));
    bool any = false;
    while (!stop.load(std::memory_order_relaxed)) {
        const std::span<const HitEntry> in = chunks.next();
        if (in.empty()) return;
        const size_t n = in.size();
        if (!any) part.first = in[0];
        const Reduced r = ReduceChunk(in.data(), n, any ? &part.last : nullptr, out + part.kept, records);
        any = true;
        part.ordered &= r.ordered;
        part.records_inside &= r.records_inside;
        part.kept += r.kept;
        part.last = in[n - 1];
        CheckMemory();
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
        CheckMemory(n * sizeof(HitEntry));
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
    Postings().require(offset, count, s_num);  // a list past the file's end fails before any part is read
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
        ReducePart(parts[p], s_num, reduced[p].get(), stop, p == 0);
        if (filter && parts[p].ordered && parts[p].records_inside)
            filtered[p] = Filter(*filter, reduced[p].get(), parts[p].kept, filtered_buf[p]);
    });
    const bool in_place = filter && FiltersInPlace(filter->keep);  // a filtered part's entries as read are gone
    // A record that spans two parts keeps the entry of the first.
    bool ordered = true;
    for (size_t p = 0; p < parts_n; ++p) {
        const Part& part = parts[p];
        if (!part.records_inside) Postings().check_records(reduced[p].get(), part.kept, s_num);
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

// The query evaluated in memory: each set's hits as a list ascending by record with one
// entry per record (its first in sorted order), combined with the result so far as the
// merges combine hit files (AND keeps the new set's entry, OR the new set's on a shared
// record, NOT the result's), a run of OR sets in one k-way pass, AND and NOT by galloping
// when one side is much shorter. Only the final result is written, as "leftside.gbg".
// The lists live within a fixed budget; a query that needs more throws OverBudget and is
// run through the hit files instead.
#include <algorithm>
#include <cstring>

#include "srch/srch_internal.h"

namespace dk::srch {

namespace {

size_t held = 0;  // entries held by all lists of the running search

// Over the budget, nothing is held (a search after one that went over starts from none).
void Hold(size_t n) {
    if (held + n > Options().memory_entries) throw OverBudget{};
    held += n;
}
void Release(size_t n) { held -= std::min(held, n); }

// Entries held outside a list (a set's parts as they are read) counted while it lives.
class HeldEntries {
public:
    explicit HeldEntries(std::span<const std::span<const HitEntry>> pieces) {
        for (const std::span<const HitEntry> piece : pieces) n_ += piece.size();
        Hold(n_);
    }
    ~HeldEntries() { Release(n_); }
    HeldEntries(const HeldEntries&) = delete;
    HeldEntries& operator=(const HeldEntries&) = delete;

private:
    size_t n_ = 0;
};

}  // namespace

// ------------------------------------------------------------------ the list
// The budget counts the entries a list holds, not its capacity: capacity that is never
// written costs no memory.
constexpr unsigned kCheckedGrowthBits = 16;
HitList::~HitList() { Release(size_); }
HitList::HitList(HitList&& o) noexcept : data_(std::move(o.data_)), size_(o.size_), cap_(o.cap_) {
    o.size_ = o.cap_ = 0;
}
HitList& HitList::operator=(HitList&& o) noexcept {
    if (this != &o) {
        Release(size_);
        data_ = std::move(o.data_);
        size_ = o.size_;
        cap_ = o.cap_;
        o.size_ = o.cap_ = 0;
    }
    return *this;
}
void HitList::reserve(size_t n) {
    if (n <= cap_) return;
    if (n > Options().memory_entries + kReadChunk) throw OverBudget{};  // a chunk of room beyond
    CheckMemory(size_ * sizeof(HitEntry));  // what moves to the new room
    const size_t want = std::max(n, cap_ * 2);
    auto bigger = std::make_unique_for_overwrite<HitEntry[]>(want);
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_ * sizeof(HitEntry));
    data_ = std::move(bigger);
    cap_ = want;
}
void HitList::set_size(size_t n) {
    if (n > size_) {
        Hold(n - size_);
        // A list's first entries, then each 512 KiB of growth (not each entry).
        if (size_ == 0 || (n ^ size_) >> kCheckedGrowthBits != 0) CheckMemory();
    } else {
        Release(size_ - n);
    }
    size_ = n;
}
void HitList::clear() {
    Release(size_);
    data_.reset();
    size_ = cap_ = 0;
}

// Sorts a list that is not in record order and keeps the first entry of each record.
void HitList::normalize() {
    if (size_ < 2) return;
    bool ordered = true;
    for (size_t i = 1; i < size_ && ordered; ++i) ordered = data_[i - 1].RecordAddr < data_[i].RecordAddr;
    if (ordered) return;
    // The sorted copy beside the entries; its scratch comes once they are freed.
    CheckMemory(size_ * sizeof(HitEntry));
    auto sorted = std::make_unique_for_overwrite<HitEntry[]>(size_);
    const size_t kept = SortKeepingFirsts(data_.get(), size_, sorted.get(), [this] { data_.reset(); });
    data_ = std::move(sorted);
    cap_ = size_;
    set_size(kept);
}

void HitList::push_back(const HitEntry& e) {
    if (size_ == cap_) reserve(std::max<size_t>(1024, size_ + 1));
    data_[size_] = e;
    set_size(size_ + 1);
}

// ------------------------------------------------------------------ gathering
namespace {

// The hits that a search reporting to the output finds for set s, as a list.
HitList ListFromOutput(int32_t (*search)(int), int s) {
    HitList list;
    {
        ListOutput out(list);
        const OutputScope scope(out);
        search(s);
    }
    list.normalize();
    return list;
}

}  // namespace

HitList GatherList(int s) {
    const SearchSetData& set = SearchSet[static_cast<size_t>(s)];
    PollWork();
    if (IsYearTableSet(set)) return ListFromOutput(SearchYearTable, s);
    if (set.AdjDist != 0) return ListFromOutput(AdjacencySearch, s);
    HitList list;
    if (set.Count < 0 || set.MainAddr < 0)
        hitio::Fail("SEARCH FAILED: SEARCH SET " + std::to_string(s + 1) + " IS DAMAGED");
    ShowStatus(kSorting);
    if (!ReadReduced(set.MainAddr, static_cast<size_t>(set.Count), s, list)) list.normalize();
    return list;
}

// ------------------------------------------------------------------ combining
namespace {

// A set's entries read out of order, sorted as GatherList sorts them.
HitList Sorted(HitList list) {
    list.normalize();
    return list;
}

// The operators of a set (alone or plus 10, 20, 30 for the kinds of range).
bool IsAnd(int16_t search_type) { return search_type % 10 == 1 && search_type >= 1 && search_type <= 31; }
bool IsOr(int16_t search_type) { return search_type % 10 == 2 && search_type >= 2 && search_type <= 32; }
bool IsNot(int16_t search_type) { return search_type % 10 == 3 && search_type >= 3 && search_type <= 33; }

HitList Combine(int16_t search_type, HitList result, const HitList& set) {
    if (IsAnd(search_type)) return MergeLists(Merge::And, result, set);
    if (IsNot(search_type)) return MergeLists(Merge::Not, result, set);
    return result;
}

// The result, given as pieces side by side, as the final hit file, and its first entries in
// the hit buffer; the number of entries.
size_t WritePieces(std::span<const std::span<const HitEntry>> pieces) {
    HitBuffer.clear();
    if (!Options().write_result) {
        size_t total = 0;
        for (const std::span<const HitEntry> piece : pieces) total += piece.size();
        return total;
    }
    // An existing file is written over and then cut to size: its pages stay where they are
    // (a repeated search writes no new ones).
    plat::File file;
    const std::optional<std::string> host = plat::to_host_path(Lfile);  // looked up once for both
    if (!host || (!file.open_host(*host, "r+b") && !file.open_host(*host, "wb")))
        hitio::Fail(std::string("SEARCH FAILED: COULD NOT CREATE ") + Lfile + " IN THE CURRENT DIRECTORY");
    constexpr size_t kBlock = size_t{1} << 16;
    size_t total = 0;
    for (const std::span<const HitEntry> piece : pieces) {
        for (size_t at = 0; at < piece.size(); at += kBlock) {
            const size_t n = std::min(kBlock, piece.size() - at);
            PollWork();
            if (file.write(piece.data() + at, n * sizeof(HitEntry)) != n * sizeof(HitEntry))
                hitio::Fail(std::string("SEARCH FAILED: COULD NOT WRITE ") + Lfile + " (DISK FULL?)");
        }
        const size_t room = kHitBufferEntries - HitBuffer.size();
        HitBuffer.insert(HitBuffer.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(std::min(room, piece.size())));
        total += piece.size();
    }
    if (!file.flush() || !file.truncate(static_cast<int64_t>(total * sizeof(HitEntry))))
        hitio::Fail(std::string("SEARCH FAILED: COULD NOT WRITE ") + Lfile + " (DISK FULL?)");
    return total;
}

void WriteResult(const HitList& result) {
    const std::span<const HitEntry> all(result.data(), result.size());
    WritePieces({&all, 1});
}

}  // namespace

// ------------------------------------------------------------------ skipping
namespace {

// A set whose postings are one run of the posting file read as it is (not an adjacency
// pair, not the year table).
bool IsPlainRun(const SearchSetData& set) {
    return set.AdjDist == 0 && !IsYearTableSet(set) && set.Count > 0 && set.MainAddr >= 0;
}

bool WorthProbing(const SearchSetData& set, size_t records) {
    const uint64_t ratio = Options().probe_ratio;
    return ratio > 0 && set.Count > 0 && static_cast<uint64_t>(set.Count) >= ratio * std::max<size_t>(records, 1);
}

// The entries of `list` whose records the probed list has (keep_present) or lacks; with
// take_probed, the probed list's entry instead of the list's.
size_t KeepWhereInto(std::span<const HitEntry> list, ListProbe& probe, int s_num, bool keep_present,
                     bool take_probed, HitEntry* o, bool poll) {
    size_t k = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const auto e = probe.first_entry(list[i].RecordAddr, s_num);
        if (e.has_value() == keep_present) o[k++] = take_probed && e ? *e : list[i];
        if (poll && i % 4096 == 4095) PollWork();
    }
    return k;
}

// Each lookup reads a block: a long list of them is shared among threads, each with a
// probe of its own.
constexpr size_t kLookupsPerThread = 1024;

HitList KeepWhere(const HitList& list, const ListProbe& probe, int s_num, bool keep_present, bool take_probed) {
    const std::span<const HitEntry> all(list.data(), list.size());
    const size_t parts = std::min<size_t>(SearchThreads(), list.size() / kLookupsPerThread);
    HitList out;
    if (parts < 2) {
        ListProbe own = probe;
        out.reserve(list.size());
        out.set_size(KeepWhereInto(all, own, s_num, keep_present, take_probed, out.data(), true));
        return out;
    }
    std::vector<std::unique_ptr<HitEntry[]>> bufs(parts);
    std::vector<size_t> sizes(parts, 0);
    RunParallel(parts, [&](size_t p, const std::atomic<bool>&) {
        const size_t from = p * list.size() / parts, to = (p + 1) * list.size() / parts;
        ListProbe own = probe;
        CheckMemory((to - from) * sizeof(HitEntry));
        bufs[p] = std::make_unique_for_overwrite<HitEntry[]>(std::max<size_t>(1, to - from));
        sizes[p] = KeepWhereInto(all.subspan(from, to - from), own, s_num, keep_present, take_probed, bufs[p].get(),
                                 p == 0);
    });
    JoinParts(PiecesOf(bufs, sizes), out);
    return out;
}

// Runs step() with the skip file; when a block contradicts it, the file is dropped for the
// rest of the search (with a notice) and nothing is returned.
template <typename Step>
std::optional<HitList> WithSkips(Step step) {
    try {
        return step();
    } catch (const StaleSkips&) {
        DropSkips();
        ShowNotice("THE SKIP FILE IS NOT USED: IT DOES NOT MATCH THE POSTING FILE");
        return std::nullopt;
    }
}

// A first set far longer than an AND's second: the second's records looked up in the
// first (AND keeps the second set's entry).
std::optional<HitList> ProbeFirstSet() {
    if (NumSets < 2) return std::nullopt;
    const SearchSetData& first = SearchSet[0];
    const SearchSetData& second = SearchSet[1];
    if (!IsAnd(second.SearchType) || !IsPlainRun(second) || !WorthProbing(first, static_cast<size_t>(second.Count)))
        return std::nullopt;
    auto probe = ListProbe::For(first);
    if (!probe) return std::nullopt;
    return WithSkips([&] {
        SearchReport& report = Report();
        report.active_set(1, true);
        const HitList list = GatherList(1);
        report.active_set(1, false);
        return KeepWhere(list, *probe, 0, true, false);
    });
}

// The result's records looked up in a far longer set (AND keeps the set's entry, NOT the
// result's records that the set lacks).
std::optional<HitList> ProbeSet(int s, const HitList& result) {
    const SearchSetData& set = SearchSet[static_cast<size_t>(s)];
    const bool is_and = IsAnd(set.SearchType);
    if ((!is_and && !IsNot(set.SearchType)) || !WorthProbing(set, result.size())) return std::nullopt;
    auto probe = ListProbe::For(set);
    if (!probe) return std::nullopt;
    return WithSkips([&] { return KeepWhere(result, *probe, s, is_and, is_and); });
}

// The set read and combined with `other` (pieces side by side) as it is read (or, out of
// order, read for sorting); nothing when it cannot be read so.
std::optional<FilteredRead> ReadCombined(int s, ReadFilter::Keep keep, std::span<const std::span<const HitEntry>> other) {
    const SearchSetData& set = SearchSet[static_cast<size_t>(s)];
    if (!IsPlainRun(set)) return std::nullopt;
    ShowStatus(kSorting);
    return ReadFiltered(set.MainAddr, static_cast<size_t>(set.Count), s, {keep, other});
}
std::optional<FilteredRead> ReadCombined(int s, ReadFilter::Keep keep, const HitList& other) {
    const std::span<const HitEntry> whole(other.data(), other.size());
    return ReadCombined(s, keep, {&whole, 1});
}

// An AND or NOT of the first two sets with the first read last, combined with the second
// as it is read (so that its list is never held whole): the first set's records that the
// second lacks, or the second's entries of the records both have. Only where the first is
// the longer: a shorter first set is read whole and the second combined with it. A second
// set long enough to be read in parts is used as its parts come, never put side by side.
std::optional<HitList> CombineFirstTwo() {
    if (NumSets < 2) return std::nullopt;
    const SearchSetData& first = SearchSet[0];
    const SearchSetData& second = SearchSet[1];
    const int16_t type = second.SearchType;
    const bool is_and = IsAnd(type);
    if ((!is_and && !IsNot(type)) || !IsPlainRun(first) || (is_and && first.Count < second.Count) ||
        static_cast<size_t>(first.Count) < 2 * Options().part_postings)
        return std::nullopt;
    SearchReport& report = Report();
    // The first set combined with the second, given as pieces (and, when it is one list, as
    // that list).
    const auto combine_with = [&](std::span<const std::span<const HitEntry>> other, const HitList* other_list) {
        report.active_set(1, false);
        report.active_set(0, true);
        auto read = ReadCombined(0, is_and ? ReadFilter::Keep::OthersEntry : ReadFilter::Keep::NotInOther, other);
        if (read && read->combined) return std::move(read->list);
        const HitList first_list = read ? Sorted(std::move(read->list)) : GatherList(0);
        HitList joined;
        if (!other_list) JoinParts(other, joined);
        return MergeLists(is_and ? Merge::And : Merge::Not, first_list, other_list ? *other_list : joined);
    };
    report.active_set(1, true);
    HitList other;
    if (IsPlainRun(second)) {
        ShowStatus(kSorting);
        std::optional<HitList> combined;
        const auto with_parts = [&](std::span<const std::span<const HitEntry>> parts) {
            const HeldEntries counted(parts);  // the parts count against the budget as the list would
            combined = combine_with(parts, nullptr);
        };
        switch (ReadInPartsTo(second.MainAddr, static_cast<size_t>(second.Count), 1, with_parts, other)) {
            case PartsRead::Handed: return combined;
            case PartsRead::NotInOrder: other.normalize(); break;
            case PartsRead::TooShort: other = GatherList(1); break;
        }
    } else {
        other = GatherList(1);
    }
    const std::span<const HitEntry> whole(other.data(), other.size());
    return combine_with({&whole, 1}, &other);
}

// A query of one long set: in order (or an adjacency set of long lists in order), its
// parts written as the result as they are, never put side by side in memory; out of order
// (a range), its parts sorted once read. Nothing when the set is too short for parts.
std::optional<size_t> WriteSingleSet() {
    const SearchSetData& set = SearchSet[0];
    if (NumSets != 1) return std::nullopt;
    if (set.AdjDist != 0 && !IsYearTableSet(set)) {
        ShowStatus(kSorting);
        if (const auto parts = AdjacencyInParts(0)) {
            const std::vector<std::span<const HitEntry>> pieces(parts->begin(), parts->end());
            return WritePieces(pieces);
        }
        const HitList list = ListFromOutput(AdjacencyOnOneThread, 0);  // as GatherList, without trying parts again
        WriteResult(list);
        return list.size();
    }
    if (!IsPlainRun(set)) return std::nullopt;
    ShowStatus(kSorting);
    size_t total = 0;
    HitList list;
    switch (ReadInPartsTo(set.MainAddr, static_cast<size_t>(set.Count), 0,
                          [&total](std::span<const std::span<const HitEntry>> pieces) { total = WritePieces(pieces); },
                          list)) {
        case PartsRead::TooShort: return std::nullopt;
        case PartsRead::Handed: return total;
        case PartsRead::NotInOrder: break;
    }
    list.normalize();  // sorted, as GatherList sorts a list read out of order
    WriteResult(list);
    return list.size();
}

}  // namespace

namespace {

// A run of OR sets is joined in one pass while its lists hold at most this share of the
// memory budget.
constexpr size_t kOrShareOfBudget = 8;

// The bytes of lists of a run of ORs held before they are joined: a share of the smaller of
// the two budgets.
size_t OrJoinBytes() {
    const SearchOptions& o = Options();
    const size_t entries_bytes = std::min(o.memory_entries, SIZE_MAX / 2 / sizeof(HitEntry)) * sizeof(HitEntry);
    const size_t bytes = o.memory_bytes == 0 ? entries_bytes : std::min(o.memory_bytes, entries_bytes);
    return bytes / kOrShareOfBudget;
}

size_t HeldBytes(const std::vector<HitList>& lists) {
    size_t n = 0;
    for (const HitList& l : lists) n += l.size() * sizeof(HitEntry);
    return n;
}

}  // namespace

int32_t RunInMemory(int32_t needed) {
    SearchReport& report = Report();
    const MemoryBudgetScope budget;
    const SkipScope skips;
    ShowStatus(kSearching);
    report.active_set(0, true);
    if (!EnoughSpace(needed)) return -1;
    if (const auto written = WriteSingleSet()) {
        report.active_set(0, false);
        if (*written > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            hitio::Fail("SEARCH FAILED: MORE HITS THAN CAN BE COUNTED");
        return static_cast<int32_t>(*written);
    }
    int s = 1;
    std::optional<HitList> probed = ProbeFirstSet();
    if (!probed) probed = CombineFirstTwo();
    if (probed) s = 2;
    HitList result = probed ? std::move(*probed) : GatherList(0);
    report.active_set(0, false);
    if (NumSets > 1) ShowStatus(kSearching);
    while (s < NumSets) {
        const int16_t type = SearchSet[static_cast<size_t>(s)].SearchType;
        if (IsOr(type)) {  // this OR and the ORs that follow it, in one pass
            std::vector<HitList> lists;
            lists.push_back(std::move(result));
            for (; s < NumSets && IsOr(SearchSet[static_cast<size_t>(s)].SearchType); ++s) {
                if (!EnoughSpace(needed)) return -1;
                report.active_set(s, true);
                lists.push_back(GatherList(s));
                report.active_set(s, false);
                // Lists that together pass a share of the budget are joined before more are
                // read, so that a long run of ORs holds two lists and their union at most.
                if (lists.size() > 1 && HeldBytes(lists) > OrJoinBytes()) {
                    ShowStatus(kMerging);
                    HitList joined = OrLists(lists);
                    lists.clear();
                    lists.push_back(std::move(joined));
                }
            }
            ShowStatus(kMerging);
            result = OrLists(lists);
            PollWork();
            continue;
        }
        if (!EnoughSpace(needed)) return -1;
        report.active_set(s, true);
        std::optional<FilteredRead> read;
        if (auto combined = ProbeSet(s, result)) {
            result = std::move(*combined);
        } else if (IsAnd(type) && (read = ReadCombined(s, ReadFilter::Keep::InOther, result)) && read->combined) {
            result = std::move(read->list);
        } else {
            const HitList set = read ? Sorted(std::move(read->list)) : GatherList(s);
            ShowStatus(kMerging);
            result = Combine(type, std::move(result), set);
        }
        PollWork();
        report.active_set(s, false);
        ++s;
    }
    WriteResult(result);
    if (result.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        hitio::Fail("SEARCH FAILED: MORE HITS THAN CAN BE COUNTED");
    return static_cast<int32_t>(result.size());
}

}  // namespace dk::srch

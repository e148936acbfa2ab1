// Adjacency pairs: the records in which an occurrence of the first term and one of the
// second lie at most AdjDist words apart, in either order. Both posting lists are read as
// sorted streams, so terms of any size are searched in bounded memory; long lists in order
// are cut at the same records and walked in parts on several threads.
#include <atomic>
#include <limits>

#include "srch/srch_internal.h"

namespace dk {

namespace {

// Thrown when postings streamed in the hope that they are in order turn out not to be.
struct NotInOrder {};

// A term's postings straight from the posting file, checked (record file, order) as they
// arrive.
class CheckedPostings final : public hitio::HitSource {
public:
    CheckedPostings(int64_t offset, size_t count, int s_num) : postings_(offset, count, s_num), s_num_(s_num) {}
    size_t fill(HitEntry* dst, size_t max) override {
        const size_t n = postings_.fill(dst, max);
        srch::Postings().check_records(dst, n, s_num_);
        if (!InSortedOrder(dst, n, last_)) throw NotInOrder{};
        return n;
    }

private:
    srch::PostingSource postings_;
    int s_num_;
    uint64_t last_ = 0;
};

// One term's postings as a sorted stream. A list that fits a work buffer is read and
// sorted there; a larger one is streamed from the posting file when it is stored in
// order (hoped for when streaming may start over, checked first otherwise), and otherwise
// sorted into runs in a scratch file.
class TermStream {
public:
    TermStream(int64_t offset, size_t count, hitio::Block& block, const std::string& scratch_name,
               int s_num, bool hope_in_order)
        : scratch_name_(scratch_name) {
        if (count <= block.size()) {
            in_memory_ = InMemory(offset, count, block, s_num);
            source_ = std::make_unique<hitio::SpanSource>(in_memory_);
        } else if (hope_in_order) {
            source_ = std::make_unique<CheckedPostings>(offset, count, s_num);
        } else if (StoredInOrder(offset, count, block, s_num)) {
            source_ = std::make_unique<srch::PostingSource>(offset, count, s_num);
        } else {
            SortIntoScratch(offset, count, block, s_num);
            source_ = scratch_.sorted_source();
        }
    }
    ~TermStream() {
        source_.reset();
        if (scratch_.is_open()) {
            scratch_.close();
            plat::remove_file(scratch_name_);
        }
    }
    TermStream(const TermStream&) = delete;
    TermStream& operator=(const TermStream&) = delete;
    hitio::HitSource& source() { return *source_; }
    // The whole sorted list, when it fits the work buffer (else empty).
    [[nodiscard]] std::span<const HitEntry> in_memory() const { return in_memory_; }

private:
    // The list read whole and sorted: where it is in sorted order, as the reader gives it
    // (in place, when it maps the file); else copied into the block and sorted there.
    static std::span<const HitEntry> InMemory(int64_t offset, size_t count, hitio::Block& block, int s_num) {
        const srch::PostingReader& reader = srch::Postings();
        const std::span<const HitEntry> got = reader.read_whole(offset, count, block.span(), s_num);
        reader.check_records(got.data(), count, s_num);
        uint64_t before = 0;
        if (InSortedOrder(got.data(), count, before)) return got;
        srch::CopyEntries(block.data(), got.data(), got.data() == block.data() ? 0 : count);
        QWIKSORT({block.data(), count}, srch::Work().buf(3).span());
        return {block.data(), count};
    }
    static bool StoredInOrder(int64_t offset, size_t count, hitio::Block& block, int s_num) {
        srch::PostingChunks chunks(offset, count, s_num, block.span());
        uint64_t prev = 0;
        for (std::span<const HitEntry> c = chunks.next(); !c.empty(); c = chunks.next()) {
            srch::Postings().check_records(c.data(), c.size(), s_num);
            if (!InSortedOrder(c.data(), c.size(), prev)) return false;
        }
        return true;
    }
    void SortIntoScratch(int64_t offset, size_t count, hitio::Block& block, int s_num) {
        scratch_.create(scratch_name_);
        for (size_t left = count; left > 0;) {
            const size_t n = std::min(left, block.size());
            srch::Postings().read_into(offset, n, block.data(), s_num);
            srch::Postings().check_records(block.data(), n, s_num);
            std::span<HitEntry> run(block.data(), n);
            QWIKSORT(run, srch::Work().buf(3).span());
            scratch_.append(run, {}, {}, srch::Work().buf(3).span(), false);  // every position counts
            offset += static_cast<int64_t>(n * sizeof(HitEntry));
            left -= n;
        }
    }
    std::string scratch_name_;
    hitio::RunFile scratch_;
    std::unique_ptr<hitio::HitSource> source_;
    std::span<const HitEntry> in_memory_;
};

// A sorted list in memory walked as the cursors walk a stream.
class SpanCursor {
public:
    explicit SpanCursor(std::span<const HitEntry> s) : at_(s.data()), end_(s.data() + s.size()) {}
    [[nodiscard]] bool exhausted() const { return at_ == end_; }
    [[nodiscard]] const HitEntry& cur() const { return *at_; }
    void advance() { ++at_; }

private:
    const HitEntry* at_;
    const HitEntry* end_;
};

}  // namespace

namespace {

// The hit records' entries, gathered in work buffer 0 and handed to the output a
// bufferful at a time.
class PairOutput {
public:
    PairOutput() : out_(srch::Work().buf(0).data()), size_(srch::Work().buf(0).size()) {}
    void add(const HitEntry& e) {
        out_[n_++] = e;
        ++hits_;
        if (n_ == size_) flush();
    }
    int64_t finish() {
        flush();
        return hits_;
    }

private:
    void flush() {
        if (n_ > 0) srch::FlushOutputRun(n_);
        n_ = 0;
    }
    HitEntry* out_;
    size_t size_;
    size_t n_ = 0;
    int64_t hits_ = 0;
};

// The pairs of two sorted lists: each hit record's entry to the output.
template <typename Cursor, typename Out>
void WalkCursors(Cursor& c1, Cursor& c2, uint32_t dist, Out& out) {
    while (!c1.exhausted() && !c2.exhausted()) {
        const uint32_t rec = c1.cur().RecordAddr;
        const uint32_t rec2 = c2.cur().RecordAddr;
        if (rec < rec2) {
            c1.advance();
            continue;
        }
        if (rec > rec2) {
            c2.advance();
            continue;
        }
        // Both terms occur in this record: the first occurrence of the first term (in
        // word order) with an occurrence of the second within dist words is the hit.
        bool hit = false;
        for (; !c1.exhausted() && c1.cur().RecordAddr == rec; c1.advance()) {
            if (hit) continue;
            const uint32_t p1 = c1.cur().WordPos;
            while (!c2.exhausted() && c2.cur().RecordAddr == rec && c2.cur().WordPos + dist < p1)
                c2.advance();
            if (!c2.exhausted() && c2.cur().RecordAddr == rec && c2.cur().WordPos <= p1 + dist) {
                out.add(c1.cur());
                hit = true;
            }
        }
        while (!c2.exhausted() && c2.cur().RecordAddr == rec) c2.advance();
    }
}

// The pairs of two sorted lists in memory: the records they share are found without
// branches on the data (most records hold only one of the terms), and only those are
// walked for pairs.
template <typename Out>
void WalkSpans(std::span<const HitEntry> a, std::span<const HitEntry> b, uint32_t dist, Out& out) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t x = a[i].RecordAddr, y = b[j].RecordAddr;
        if (x == y) [[unlikely]] {
            size_t ie = i + 1, je = j + 1;
            while (ie < a.size() && a[ie].RecordAddr == x) ++ie;
            while (je < b.size() && b[je].RecordAddr == x) ++je;
            SpanCursor c1(a.subspan(i, ie - i)), c2(b.subspan(j, je - j));
            WalkCursors(c1, c2, dist, out);
            i = ie;
            j = je;
            continue;
        }
        i += x < y;
        j += y < x;
    }
}

// The pairs walk: both lists as sorted streams (walked in place when both are in memory).
int64_t WalkPairs(const SearchSetData& set, int s_num, bool hope_in_order) {
    srch::WorkArea& w = srch::Work();
    TermStream first(set.MainAddr, static_cast<size_t>(set.Count), w.buf(1), MergedFile,
                     s_num, hope_in_order);
    TermStream second(set.Address2, static_cast<size_t>(set.Count2), w.buf(2), HitsFile,
                      s_num, hope_in_order);
    const uint32_t dist = static_cast<uint16_t>(set.AdjDist);
    PairOutput out;
    if (!first.in_memory().empty() && !second.in_memory().empty()) {
        WalkSpans(first.in_memory(), second.in_memory(), dist, out);
    } else {
        const size_t io = sort_limits().io_entries;
        hitio::HitCursor c1(first.source(), io), c2(second.source(), io);
        WalkCursors(c1, c2, dist, out);
        // The walk ends with the shorter list; the rest of the other is still read, so that
        // an entry out of order there is found too (it may belong to a record walked).
        for (hitio::HitCursor* c : {&c1, &c2})
            while (!c->exhausted()) c->skip_rest();
    }
    return out.finish();
}

// ------------------------------------------------------------------ in parts

// Both lists cut at the same records into parts walked on several threads at once, each
// part read a window at a time (into the thread's two chunk buffers, one for each list,
// when the reader copies).

HitEntry PostingAt(int64_t offset, size_t i, int s_num) {
    HitEntry e{};
    // Unverified: it only guides the cuts, and every posting is read (verified) again in a part.
    srch::Postings().read_into(offset + static_cast<int64_t>(i * sizeof e), 1, &e, s_num, false);
    return e;
}

// The first of a list's count postings whose record is at or above addr, by a binary search
// of the file. Inside the list, the entry before it has a lower record and it has one at or
// above addr (the search compared both), so a list is in order across its cuts; inside the
// parts, their own checks find an entry out of order.
size_t FirstPostingAtOrAbove(int64_t offset, size_t count, uint32_t addr, int s_num) {
    size_t lo = 0, hi = count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (PostingAt(offset, mid, s_num).RecordAddr < addr) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Postings from..to of a list, a window at a time (read into the thread's buffer for the
// pair's first or second list, when the reader copies). Each window is checked for order
// and against the record file as it is read; the cursor ends early on an entry out of
// order or a stop.
class WindowCursor {
public:
    WindowCursor(size_t list, int64_t offset, size_t from, size_t to, int s_num, const std::atomic<bool>& stop,
                 bool poll)
        : buffer_(srch::ThreadChunk(list)), offset_(offset), next_(from), to_(to), s_num_(s_num), stop_(stop), poll_(poll) {
        read_next();
    }
    [[nodiscard]] bool exhausted() const { return at_ == end_; }
    [[nodiscard]] const HitEntry& cur() const { return *at_; }
    void advance() {
        if (++at_ == end_) read_next();
    }
    void drain() {
        while (!exhausted()) {
            at_ = end_;
            read_next();
        }
    }
    [[nodiscard]] bool ordered() const { return ordered_; }
    // The whole range, when it fits one window (and that window is sound).
    [[nodiscard]] std::optional<std::span<const HitEntry>> whole() const {
        if (next_ != to_ || !ordered_) return std::nullopt;
        return std::span<const HitEntry>(at_, end_);
    }

private:
    void read_next() {
        at_ = end_ = nullptr;
        if (next_ >= to_ || !ordered_ || stop_.load(std::memory_order_relaxed)) return;
        if (poll_) PollWork();
        const size_t n = std::min(to_ - next_, buffer_.size());
        const srch::PostingReader& reader = srch::Postings();
        const HitEntry* e =
            reader.read(offset_ + static_cast<int64_t>(next_ * sizeof(HitEntry)), n, buffer_, s_num_).data();
        // Order and records in one pass, without branches (a second pass over the window
        // was measurably slower): a sound list fails neither.
        const uint64_t records = reader.record_file_size();
        uint32_t disorder = 0, outside = 0;
        uint64_t prev = last_;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t k = SortKey(e[i]);
            disorder |= static_cast<uint32_t>(k < prev);
            outside |= srch::OutsideRecords(e[i], records);
            prev = k;
        }
        if (disorder != 0) {
            ordered_ = false;
            return;
        }
        if (outside != 0) reader.check_records(e, n, s_num_);
        last_ = prev;
        next_ += n;
        at_ = e;
        end_ = e + n;
    }
    std::span<HitEntry> buffer_;
    int64_t offset_;
    size_t next_, to_;
    int s_num_;
    const std::atomic<bool>& stop_;
    bool poll_;
    const HitEntry* at_ = nullptr;
    const HitEntry* end_ = nullptr;
    uint64_t last_ = 0;
    bool ordered_ = true;
};

// A part's hit records' entries, kept until all parts are done.
struct PairCollector {
    std::vector<HitEntry>& hits;
    void add(const HitEntry& e) { hits.push_back(e); }
};

}  // namespace

// The pairs walk on several threads, when both lists are long, in order and their hits fit
// the memory budget.
std::optional<std::vector<std::vector<HitEntry>>> srch::AdjacencyInParts(int s_num) {
    const SearchSetData& set = SearchSet[static_cast<size_t>(s_num)];
    if (set.Count <= 0 || set.Count2 <= 0 || set.MainAddr < 0 || set.Address2 < 0) return std::nullopt;
    const auto n1 = static_cast<size_t>(set.Count), n2 = static_cast<size_t>(set.Count2);
    const size_t parts = std::min<size_t>(srch::SearchThreads(), (n1 + n2) / std::max<size_t>(1, srch::Options().part_postings));
    const auto aligned = [](int64_t offset) { return offset % static_cast<int64_t>(alignof(HitEntry)) == 0; };
    if (parts < 2 || !aligned(set.MainAddr) || !aligned(set.Address2) ||
        std::min(n1, n2) > srch::Options().memory_entries || !srch::Postings().is_open())
        return std::nullopt;
    // Lists past the file's end fail here, before any part is read.
    srch::Postings().require(set.MainAddr, n1, s_num);
    srch::Postings().require(set.Address2, n2, s_num);
    // Cut at the records found at even steps of the first list.
    std::vector<size_t> cut1(parts + 1, 0), cut2(parts + 1, 0);
    cut1[parts] = n1;
    cut2[parts] = n2;
    for (size_t p = 1; p < parts; ++p) {
        const uint32_t rec = PostingAt(set.MainAddr, p * n1 / parts, s_num).RecordAddr;
        cut1[p] = FirstPostingAtOrAbove(set.MainAddr, n1, rec, s_num);
        cut2[p] = FirstPostingAtOrAbove(set.Address2, n2, rec, s_num);
        if (cut1[p] < cut1[p - 1] || cut2[p] < cut2[p - 1]) return std::nullopt;  // not in order
    }
    const uint32_t dist = static_cast<uint16_t>(set.AdjDist);
    std::vector<std::vector<HitEntry>> hits(parts);
    std::vector<uint8_t> ordered(parts, 0);
    srch::RunParallel(parts, [&](size_t p, const std::atomic<bool>& stop) {
        WindowCursor c1(0, set.MainAddr, cut1[p], cut1[p + 1], s_num, stop, p == 0);
        WindowCursor c2(1, set.Address2, cut2[p], cut2[p + 1], s_num, stop, p == 0);
        hits[p].reserve(std::min(cut1[p + 1] - cut1[p], cut2[p + 1] - cut2[p]));  // one per record at most
        PairCollector out{hits[p]};
        const auto whole1 = c1.whole(), whole2 = c2.whole();
        if (whole1 && whole2) WalkSpans(*whole1, *whole2, dist, out);
        else WalkCursors(c1, c2, dist, out);
        c1.drain();  // the rest of each list is checked for order too
        c2.drain();
        ordered[p] = c1.ordered() && c2.ordered();
    });
    if (std::find(ordered.begin(), ordered.end(), 0) != ordered.end()) return std::nullopt;
    return hits;
}

namespace {
int32_t Clamped(int64_t hits) { return static_cast<int32_t>(std::min<int64_t>(hits, std::numeric_limits<int32_t>::max())); }
}  // namespace

int32_t srch::AdjacencyOnOneThread(int s_num) {
    const SearchSetData& set = SearchSet[s_num];
    if (set.Count < 0 || set.Count2 < 0 || set.MainAddr < 0 || set.Address2 < 0)
        hitio::Fail("SEARCH FAILED: SEARCH SET " + std::to_string(s_num + 1) + " IS DAMAGED");
    if (set.Count == 0 || set.Count2 == 0) return 0;
    // Where the output can be taken back, the lists are streamed at once in the hope that
    // they are in order (one read each); on the first entry out of order it starts over.
    srch::RunOutput& output = srch::Output();
    int64_t hits = 0;
    bool streamed = false;
    if (output.can_rewind()) {
        const size_t mark = output.mark();
        try {
            hits = WalkPairs(set, s_num, true);
            streamed = true;
        } catch (const NotInOrder&) {
            output.rewind(mark);
        }
    }
    if (!streamed) hits = WalkPairs(set, s_num, false);
    return Clamped(hits);
}

int32_t AdjacencySearch(int s_num) {
    srch::ShowStatus(srch::kSorting);
    auto parts = srch::AdjacencyInParts(s_num);
    if (!parts) return srch::AdjacencyOnOneThread(s_num);
    int64_t total = 0;
    for (std::vector<HitEntry>& h : *parts) {
        if (!h.empty()) srch::Output().emit(h);
        total += static_cast<int64_t>(h.size());
    }
    return Clamped(total);
}

}  // namespace dk

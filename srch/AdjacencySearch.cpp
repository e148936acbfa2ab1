// Adjacency pairs: the records in which an occurrence of the first term and one of the
// second lie at most AdjDist words apart, in either order. Both posting lists are read as
// sorted streams, so terms of any size are searched in bounded memory.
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
    CheckedPostings(int64_t offset, size_t count, int s_num) : offset_(offset), left_(count), s_num_(s_num) {}
    size_t fill(HitEntry* dst, size_t max) override {
        const size_t n = std::min(max, left_);
        if (n == 0) return 0;
        srch::ReadPostings(offset_, dst, n, s_num_);
        uint32_t disorder = 0;
        uint64_t prev = last_;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t k = SortKey(dst[i]);
            disorder |= static_cast<uint32_t>(k < prev);
            prev = k;
        }
        if (disorder) throw NotInOrder{};
        last_ = prev;
        offset_ += static_cast<int64_t>(n * sizeof(HitEntry));
        left_ -= n;
        return n;
    }

private:
    int64_t offset_;
    size_t left_;
    int s_num_;
    uint64_t last_ = 0;
};

// One term's postings as a sorted stream. A list that fits a work buffer is read and
// sorted there; a larger one is streamed from the posting file when it is stored in
// order (hoped for when streaming may start over, checked first otherwise), and otherwise
// sorted into runs in a scratch file.
class TermStream {
public:
    TermStream(int64_t offset, size_t count, hitio::Block& block, const char* scratch_name,
               int s_num, bool hope_in_order)
        : scratch_name_(scratch_name) {
        if (count <= block.size()) {
            srch::ReadPostings(offset, block.data(), count, s_num);
            QWIKSORT({block.data(), count}, srch::Work().buf[3].span());
            source_ = std::make_unique<hitio::SpanSource>(std::span<const HitEntry>(block.data(), count));
        } else if (hope_in_order) {
            source_ = std::make_unique<CheckedPostings>(offset, count, s_num);
        } else if (StoredInOrder(offset, count, block, s_num)) {
            source_ = std::make_unique<hitio::FileRangeSource>(DBFile[kPostingFile], offset, count,
                                                               "THE POSTING FILE");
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

private:
    static bool StoredInOrder(int64_t offset, size_t count, hitio::Block& block, int s_num) {
        uint64_t prev = 0;
        for (size_t left = count; left > 0;) {
            const size_t n = std::min(left, block.size());
            srch::ReadPostings(offset, block.data(), n, s_num);
            for (size_t i = 0; i < n; ++i) {
                const uint64_t k = SortKey(block.data()[i]);
                if (k < prev) return false;
                prev = k;
            }
            offset += static_cast<int64_t>(n * sizeof(HitEntry));
            left -= n;
        }
        return true;
    }
    void SortIntoScratch(int64_t offset, size_t count, hitio::Block& block, int s_num) {
        scratch_.create(scratch_name_);
        for (size_t left = count; left > 0;) {
            const size_t n = std::min(left, block.size());
            srch::ReadPostings(offset, block.data(), n, s_num);
            std::span<HitEntry> run(block.data(), n);
            QWIKSORT(run, srch::Work().buf[3].span());
            scratch_.append(run, {}, {}, srch::Work().buf[3].span(), false);  // every position counts
            offset += static_cast<int64_t>(n * sizeof(HitEntry));
            left -= n;
        }
    }
    std::string scratch_name_;
    hitio::RunFile scratch_;
    std::unique_ptr<hitio::HitSource> source_;
};

}  // namespace

namespace {

// The pairs walk: both lists as sorted streams, each hit record's entry to the output.
int64_t WalkPairs(const SearchSetData& set, int s_num, bool hope_in_order) {
    srch::WorkArea& w = srch::Work();
    TermStream first(set.MainAddr, static_cast<size_t>(set.Count), w.buf[1], hitio::kMergedFile,
                     s_num, hope_in_order);
    TermStream second(set.Address2, static_cast<size_t>(set.Count2), w.buf[2], hitio::kHitsFile,
                      s_num, hope_in_order);
    const size_t io = sort_limits().io_entries;
    hitio::HitCursor c1(first.source(), io), c2(second.source(), io);
    const uint32_t dist = static_cast<uint16_t>(set.AdjDist);
    HitEntry* out = w.buf[0].data();
    const size_t out_size = w.buf[0].size();
    size_t n_out = 0;
    int64_t hits = 0;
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
                out[n_out++] = c1.cur();
                ++hits;
                hit = true;
                if (n_out == out_size) {
                    srch::FlushOutputRun(n_out);
                    n_out = 0;
                }
            }
        }
        while (!c2.exhausted() && c2.cur().RecordAddr == rec) c2.advance();
    }
    if (n_out > 0) srch::FlushOutputRun(n_out);
    return hits;
}

}  // namespace

int32_t AdjacencySearch(int s_num) {
    const SearchSetData& set = SearchSet[s_num];
    if (set.Count < 0 || set.Count2 < 0 || set.MainAddr < 0 || set.Address2 < 0)
        hitio::Fail("SEARCH FAILED: SEARCH SET " + std::to_string(s_num + 1) + " IS DAMAGED");
    srch::ShowStatus(srch::kSorting);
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
    return static_cast<int32_t>(std::min<int64_t>(hits, std::numeric_limits<int32_t>::max()));
}

}  // namespace dk

// Module-internal: block-wise reading and writing of hit files, k-way merging of sorted
// runs, and the temporary run file of the sort. Used by SORTHITS and SRCH only.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosfs.h"
#include "sorthits/sorthits.h"

namespace dk::hitio {

inline constexpr uint64_t kNoKey = std::numeric_limits<uint64_t>::max();

[[noreturn]] inline void Fail(const std::string& message) { throw SearchError(message); }

// A fixed block of entries, not initialised (it is always written before it is read).
class Block {
public:
    Block() = default;
    explicit Block(size_t n) : data_(std::make_unique_for_overwrite<HitEntry[]>(n)), size_(n) {}
    HitEntry* data() { return data_.get(); }
    [[nodiscard]] const HitEntry* data() const { return data_.get(); }
    [[nodiscard]] size_t size() const { return size_; }
    std::span<HitEntry> span() { return {data_.get(), size_}; }
    [[nodiscard]] bool empty() const { return size_ == 0; }

private:
    std::unique_ptr<HitEntry[]> data_;
    size_t size_ = 0;
};

// Something that delivers hit entries block by block; fill returns 0 at the end.
class HitSource {
public:
    virtual ~HitSource() = default;
    virtual size_t fill(HitEntry* dst, size_t max) = 0;
};

// count entries of an open file from byte offset on. The file is positioned before
// every read, so several sources may share one file.
class FileRangeSource final : public HitSource {
public:
    FileRangeSource(plat::File& file, int64_t offset, uint64_t count, std::string name)
        : file_(&file), offset_(offset), remaining_(count), name_(std::move(name)) {}
    size_t fill(HitEntry* dst, size_t max) override {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(max, remaining_));
        if (n == 0) return 0;
        const size_t bytes = n * sizeof(HitEntry);
        if (!file_->seek(offset_) || file_->read(dst, bytes) != bytes)
            Fail("SEARCH FAILED: COULD NOT READ " + name_);
        offset_ += static_cast<int64_t>(bytes);
        remaining_ -= n;
        return n;
    }

private:
    plat::File* file_;
    int64_t offset_;
    uint64_t remaining_;
    std::string name_;
};

// Entries already in memory.
class SpanSource final : public HitSource {
public:
    explicit SpanSource(std::span<const HitEntry> s) : rest_(s) {}
    size_t fill(HitEntry* dst, size_t max) override {
        const size_t n = std::min(max, rest_.size());
        if (n == 0) return 0;  // an empty span may have no storage (memcpy needs a pointer)
        std::memcpy(dst, rest_.data(), n * sizeof(HitEntry));
        rest_ = rest_.subspan(n);
        return n;
    }

private:
    std::span<const HitEntry> rest_;
};

// The current entry of a source, read through a buffer of its own.
class HitCursor {
public:
    HitCursor(HitSource& source, size_t buffer_entries)
        : source_(&source), buf_(std::max<size_t>(buffer_entries, 1)) {
        refill();
    }
    HitCursor(HitCursor&&) noexcept = default;
    [[nodiscard]] bool exhausted() const { return pos_ == end_; }
    [[nodiscard]] const HitEntry& cur() const { return buf_.data()[pos_]; }
    void advance() {
        if (++pos_ == end_) refill();
    }
    // Record address of the current entry; above every address once exhausted.
    [[nodiscard]] uint64_t addr() const { return exhausted() ? kNoKey : cur().RecordAddr; }
    [[nodiscard]] uint64_t key() const { return exhausted() ? kNoKey : SortKey(cur()); }
    // The entries of the buffer from the current one on, and moving past them.
    [[nodiscard]] std::span<const HitEntry> rest() const { return {buf_.data() + pos_, end_ - pos_}; }
    void skip_rest() { refill(); }

private:
    void refill() {
        PollWork();
        pos_ = 0;
        end_ = source_->fill(buf_.data(), buf_.size());
    }
    HitSource* source_;
    Block buf_;
    size_t pos_ = 0, end_ = 0;
};

// Buffered writing of entries to an open file, through a buffer of its own or one lent
// by the caller; a short write is a failure.
class HitWriter {
public:
    HitWriter(plat::File& file, size_t buffer_entries, std::string name)
        : file_(&file), own_(std::max<size_t>(buffer_entries, 1)), buf_(own_.span()),
          name_(std::move(name)) {}
    HitWriter(plat::File& file, std::span<HitEntry> buffer, std::string name)
        : file_(&file), name_(std::move(name)) {
        if (buffer.empty()) {
            own_ = Block(sort_limits().io_entries);
            buffer = own_.span();
        }
        buf_ = buffer;
    }
    HitWriter(const HitWriter&) = delete;
    HitWriter& operator=(const HitWriter&) = delete;
    void put(const HitEntry& e) {
        buf_[n_++] = e;
        if (n_ == buf_.size()) flush();
    }
    void put(std::span<const HitEntry> s) {
        if (s.empty()) return;  // an empty span may have no storage (memcpy needs a pointer)
        if (s.size() < buf_.size() - n_) {
            std::memcpy(buf_.data() + n_, s.data(), s.size_bytes());
            n_ += s.size();
            return;
        }
        flush();
        write_raw(s.data(), s.size());
    }
    void flush() {
        write_raw(buf_.data(), n_);
        n_ = 0;
    }
    [[nodiscard]] uint64_t written() const { return written_ + n_; }

private:
    void write_raw(const HitEntry* p, size_t n) {
        if (n == 0) return;
        PollWork();
        if (file_->write(p, n * sizeof(HitEntry)) != n * sizeof(HitEntry))
            Fail("SEARCH FAILED: COULD NOT WRITE " + name_ + " (DISK FULL?)");
        written_ += n;
    }
    plat::File* file_;
    Block own_;
    std::span<HitEntry> buf_;
    size_t n_ = 0;
    uint64_t written_ = 0;
    std::string name_;
};

// Writes every remaining entry of a cursor, block by block.
inline void Drain(HitCursor& in, HitWriter& out) {
    while (!in.exhausted()) {
        out.put(in.rest());
        in.skip_rest();
    }
}

// The sorted merge (by SortKey) of several sorted sources.
class MergedSource final : public HitSource {
public:
    MergedSource(std::vector<std::unique_ptr<HitSource>> sources, size_t buffer_entries)
        : sources_(std::move(sources)) {
        cursors_.reserve(sources_.size());
        for (auto& s : sources_) cursors_.emplace_back(*s, buffer_entries);
        for (uint32_t i = 0; i < cursors_.size(); ++i)
            if (!cursors_[i].exhausted()) heap_.push_back({cursors_[i].key(), i});
        std::make_heap(heap_.begin(), heap_.end(), Later);
    }
    size_t fill(HitEntry* dst, size_t max) override {
        size_t n = 0;
        if (heap_.size() == 1) {  // one stream left: copy without the heap
            HitCursor& c = cursors_[heap_[0].second];
            while (n < max && !c.exhausted()) {
                dst[n++] = c.cur();
                c.advance();
            }
            if (c.exhausted()) heap_.clear();
            return n;
        }
        while (n < max && !heap_.empty()) {
            HitCursor& c = cursors_[heap_[0].second];
            dst[n++] = c.cur();
            c.advance();
            if (c.exhausted()) {
                std::pop_heap(heap_.begin(), heap_.end(), Later);
                heap_.pop_back();
            } else {
                heap_[0].first = c.key();
                SiftDown();
            }
        }
        return n;
    }

private:
    using Node = std::pair<uint64_t, uint32_t>;
    static bool Later(const Node& a, const Node& b) { return a > b; }
    void SiftDown() {
        const size_t size = heap_.size();
        size_t i = 0;
        const Node top = heap_[0];
        for (;;) {
            size_t child = 2 * i + 1;
            if (child >= size) break;
            if (child + 1 < size && heap_[child + 1] < heap_[child]) ++child;
            if (!(heap_[child] < top)) break;
            heap_[i] = heap_[child];
            i = child;
        }
        heap_[i] = top;
    }
    std::vector<std::unique_ptr<HitSource>> sources_;
    std::vector<HitCursor> cursors_;
    std::vector<Node> heap_;
};

// One sorted run of a run file: entries [first, first + count), keys lo..hi.
struct RunInfo {
    uint64_t first = 0;
    uint64_t count = 0;
    uint64_t lo = 0;
    uint64_t hi = 0;
};

// A file of sorted runs, each appended whole. Runs that follow each other in order are
// one run for reading, so a list that arrives in order is never merged again.
class RunFile {
public:
    void create(const std::string& name) {
        close();
        name_ = name;
        runs_.clear();
        entries_ = 0;
        if (!file_.open(name, "w+b"))
            Fail("SEARCH FAILED: COULD NOT CREATE " + name + " IN THE CURRENT DIRECTORY");
    }
    [[nodiscard]] bool is_open() const { return file_.is_open(); }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] uint64_t entries() const { return entries_; }
    plat::File& file() { return file_; }

    // Appends the merge of up to three sorted runs as one run; with first_per_record only
    // the first entry of each record.
    void append(std::span<const HitEntry> r1, std::span<const HitEntry> r2,
                std::span<const HitEntry> r3, std::span<HitEntry> out, bool first_per_record);

    // Groups of runs in order: each group reads as one sorted run.
    [[nodiscard]] std::vector<RunInfo> ordered_groups() const {
        std::vector<RunInfo> groups;
        for (const RunInfo& r : runs_) {
            if (r.count == 0) continue;
            if (!groups.empty() && groups.back().hi <= r.lo) {
                groups.back().count += r.count;
                groups.back().hi = r.hi;
            } else {
                groups.push_back(r);
            }
        }
        return groups;
    }

    // A sorted source over the whole file (the merge of its groups of runs).
    std::unique_ptr<HitSource> sorted_source() {
        if (!file_.flush()) Fail("SEARCH FAILED: COULD NOT WRITE " + name_ + " (DISK FULL?)");
        const auto groups = ordered_groups();
        std::vector<std::unique_ptr<HitSource>> sources;
        for (const RunInfo& g : groups)
            sources.push_back(std::make_unique<FileRangeSource>(
                file_, static_cast<int64_t>(g.first * sizeof(HitEntry)), g.count, name_));
        const SortLimits& lim = sort_limits();
        const size_t per_run = std::clamp(lim.merge_budget / std::max<size_t>(groups.size(), 1),
                                          lim.min_run_buffer, lim.io_entries);
        return std::make_unique<MergedSource>(std::move(sources), per_run);
    }

    void close() { file_.close(); }

private:
    std::string name_;
    plat::File file_;
    std::vector<RunInfo> runs_;
    uint64_t entries_ = 0;
};

// Opens a hit file for block reading; a missing file is a failure.
inline void OpenHitFile(plat::File& file, const std::string& name) {
    if (!file.open(name, "rb")) Fail("SEARCH FAILED: COULD NOT OPEN " + name);
}
inline uint64_t EntriesIn(plat::File& file, const std::string& name) {
    const int64_t size = file.size();
    if (size < 0) Fail("SEARCH FAILED: COULD NOT READ " + name);
    return static_cast<uint64_t>(size) / sizeof(HitEntry);
}

// Replaces `to` by `from` (the merged output becomes the result file).
inline void ReplaceFile(const std::string& from, const std::string& to) {
    if (plat::rename_file(from, to)) return;
    plat::remove_file(to);
    if (!plat::rename_file(from, to))
        Fail("SEARCH FAILED: COULD NOT RENAME " + from + " TO " + to);
}

// Frame of the logical merges: input 1 and input 2 read from their files, the output
// written to "hits.gbg", which then replaces "leftside.gbg". loop(in1, in2, out) is the
// operation; the number of entries written is returned.
template <class Loop>
uint64_t LogicalMerge(const std::string& input1, const std::string& input2, Loop loop) {
    const size_t io = sort_limits().io_entries;
    uint64_t written = 0;
    {
        plat::File f1, f2, out;
        OpenHitFile(f1, input1);
        OpenHitFile(f2, input2);
        FileRangeSource s1(f1, 0, EntriesIn(f1, input1), input1);
        FileRangeSource s2(f2, 0, EntriesIn(f2, input2), input2);
        if (!out.open(HitsFile, "wb"))
            Fail(std::string("SEARCH FAILED: COULD NOT CREATE ") + HitsFile +
                 " IN THE CURRENT DIRECTORY");
        HitCursor in1(s1, io), in2(s2, io);
        HitWriter writer(out, io, HitsFile);
        loop(in1, in2, writer);
        writer.flush();
        written = writer.written();
        if (!out.flush()) Fail(std::string("SEARCH FAILED: COULD NOT WRITE ") + HitsFile);
    }
    ReplaceFile(HitsFile, Lfile);
    return written;
}

// The temporary run file of MAKE_TEMP, MERGE_BUFFERS and MERGE_FILES.
RunFile& TempRuns();

}  // namespace dk::hitio

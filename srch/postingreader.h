// The one reader of the posting file. Every posting list a search reads comes through
// PostingReader::read: the reader checks that the list lies inside the file (a short file
// fails the search), reads it either copied into the caller's buffer or seen in place in
// a mapping of the whole file, and owns the check that a posting's record lies inside the
// record file. Which way it reads is chosen once per posting file opened, never at compile
// time: mapping is the faster on some machines, copying on others. The setting
// DELVEKIT_POSTING_READ fixes it; by default the reader measures both on its first reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "formats/checkfile.h"
#include "platform/dosfs.h"
#include "sorthits/hitio.h"

namespace dk::srch {

// Postings read or reduced at a time between polls (256 KiB).
inline constexpr size_t kReadChunk = size_t{1} << 15;

// Copied a chunk at a time with positioned reads into buffers of the caller, or seen in
// place in one mapping of the whole file (nothing copied; a page's first touch costs a
// trip to the kernel).
enum class PostingReadWay { Copy, Map };

// The setting that fixes the way: "copy" or "map"; "auto" (or unset) lets the reader
// measure. Anything else counts as "auto".
inline constexpr const char* kPostingReadSetting = "DELVEKIT_POSTING_READ";
// The way a value of the setting asks for; nothing for "auto".
std::optional<PostingReadWay> ParsePostingReadWay(std::string_view value);
const char* PostingReadWayName(PostingReadWay way);

// The measurement of the automatic choice: the first whole chunk of the first runs read in
// chunks, their ways taking turns, each timed from its read to the read of the next (so
// that the reduction of a chunk, which a mapped chunk slows by its page faults, counts);
// once each way has kTrialChunks times, the way with the lower median is kept (mapping only
// when it is clearly the faster: copying is the plainer way).
class PostingReadTrial {
public:
    static constexpr size_t kTrialChunks = 6;
    static constexpr double kMapMargin = 0.9;  // mapping is kept below this share of copying's time
    // The way for the next run's first chunk.
    PostingReadWay next_way();
    // A chunk's time per posting, read that way; the way chosen once both have enough.
    std::optional<PostingReadWay> add(PostingReadWay way, double ns_per_posting);
    void reset();

private:
    std::mutex m_;
    size_t turns_ = 0;
    std::array<std::array<double, kTrialChunks>, 2> times_{};
    std::array<size_t, 2> n_{};
};

// 1 when the entry's record does not lie inside a record file of that size, else 0 (for
// loops that check without branches).
inline uint32_t OutsideRecords(const HitEntry& e, uint64_t record_file_size) {
    const uint64_t addr = e.RecordAddr;
    return static_cast<uint32_t>(addr + e.RecordLen > record_file_size) | static_cast<uint32_t>(addr >= record_file_size);
}

class PostingReader {
public:
    // Makes the reader serve the session's posting file for a search, choosing its way when
    // the file is first seen (or has been replaced or changed since). Fails the search when
    // the record file is not open; a posting file that is not open fails the first read.
    void begin_search();
    [[nodiscard]] bool is_open() const { return open_; }
    [[nodiscard]] int64_t size() const { return size_; }  // bytes of the posting file
    // How the reader reads now (copying while the automatic choice is measured).
    [[nodiscard]] PostingReadWay way() const { return way_.load(std::memory_order_relaxed); }
    // Whether the automatic choice is still measured.
    [[nodiscard]] bool measuring() const { return measuring_.load(std::memory_order_relaxed); }
    [[nodiscard]] uint64_t record_file_size() const { return record_file_size_; }

    // The n postings at byte offset of the posting file, for search set s_num: seen in place
    // (mapped) or copied into buffer (which must hold n), whichever way the reader reads.
    // A list that does not lie inside the file, or a short read, fails the search, as does
    // a block of the database's check file that the postings do not match. The records are
    // not checked: the caller checks the entries it keeps (check_records).
    [[nodiscard]] std::span<const HitEntry> read(int64_t offset, size_t n, std::span<HitEntry> buffer,
                                                 int s_num) const {
        return read_as(way(), offset, n, buffer, s_num);
    }
    // The same, that way (the measurement's chunks).
    [[nodiscard]] std::span<const HitEntry> read_as(PostingReadWay way, int64_t offset, size_t n,
                                                    std::span<HitEntry> buffer, int s_num, bool verify = true) const;
    // A whole list to be walked once, in place, on one thread: seen in the mapping whenever
    // the file is mapped, whatever the way (nothing is copied into fresh memory, and what
    // makes mapping the slower on some machines, threads faulting pages in side by side,
    // does not arise), else copied into buffer.
    [[nodiscard]] std::span<const HitEntry> read_whole(int64_t offset, size_t n, std::span<HitEntry> buffer,
                                                       int s_num) const {
        return read_as(view_.data() ? PostingReadWay::Map : way(), offset, n, buffer, s_num);
    }
    // The same, always copied into dst (room for n). Unverified: only for entries that
    // guide a search and are read (verified) again before their records count.
    void read_into(int64_t offset, size_t n, HitEntry* dst, int s_num, bool verify = true) const;
    // Whether the reads are verified against a check file.
    [[nodiscard]] bool verifies() const { return check_.has_value(); }
    // Fails the search unless n postings at offset lie inside the posting file.
    void require(int64_t offset, size_t n, int s_num) const;
    // Tells the system that n postings at offset will be read soon.
    void prefetch(int64_t offset, size_t n) const;

    // True when every entry's record (RecordAddr, RecordLen bytes) lies inside the record
    // file; check_records fails the search naming set s_num otherwise.
    [[nodiscard]] bool records_inside(const HitEntry* e, size_t n) const;
    void check_records(const HitEntry* e, size_t n, int s_num) const;

    // The measurement (PostingChunks takes part in it while measuring() holds).
    PostingReadWay trial_way() { return trial_.next_way(); }
    void trial_time(PostingReadWay way, double ns_per_posting);

private:
    void open(const plat::File& file, const plat::FileStamp& stamp);
    void close();
    void take_check();
    void verify(uint64_t from, std::span<const uint8_t> bytes, int s_num) const;
    [[nodiscard]] bool read_widened(int64_t offset, size_t bytes, HitEntry* dst, int s_num) const;
    [[nodiscard]] bool verified(uint64_t block) const {
        return (verified_[block / 64].load(std::memory_order_relaxed) >> (block % 64)) & 1;
    }
    void mark_verified(uint64_t block) const {
        verified_[block / 64].fetch_or(uint64_t{1} << (block % 64), std::memory_order_relaxed);
    }
    std::optional<fmt::CheckPart> check_;  // the posting file's part of the check file
    // A bit for each block of that part that matched its CRC since the posting file was
    // opened: every block is verified once, however often it is read (the edges that two
    // chunks share, a list read again by a later search).
    std::unique_ptr<std::atomic<uint64_t>[]> verified_;
    const uint8_t* verified_for_ = nullptr;  // the CRCs the bits were verified against
    bool absence_noticed_ = false;
    const plat::File* file_ = nullptr;
    std::optional<plat::FileStamp> stamp_;
    bool open_ = false;
    int64_t size_ = 0;
    std::atomic<PostingReadWay> way_ = PostingReadWay::Copy;
    std::atomic<bool> measuring_ = false;
    PostingReadTrial trial_;
    plat::FileView view_;  // the whole file, when it may be mapped
    uint64_t record_file_size_ = 0;
};
// The reader of the session's posting file.
PostingReader& Postings();

// A buffer of kReadChunk entries that the calling thread keeps, one of two (which = 0 or
// 1): lists are read into these a chunk at a time.
std::span<HitEntry> ThreadChunk(size_t which);

// A run of count postings from byte offset on, read a chunk (the buffer's size) at a time.
// While the reader measures its ways, the run's first whole chunk is one of the samples.
class PostingChunks {
public:
    PostingChunks(int64_t offset, size_t count, int s_num, std::span<HitEntry> buffer);
    ~PostingChunks() { end_sample(); }
    PostingChunks(const PostingChunks&) = delete;
    PostingChunks& operator=(const PostingChunks&) = delete;
    // The next chunk; empty after the last.
    std::span<const HitEntry> next();
    [[nodiscard]] size_t left() const { return left_; }

private:
    void end_sample();
    int64_t offset_;
    size_t left_;
    int s_num_;
    std::span<HitEntry> buffer_;
    size_t chunks_ = 0;
    std::optional<PostingReadWay> sample_way_;  // the first chunk's, when it is a sample
    int64_t sample_start_ns_ = 0;
};

// A run of postings as a source for the cursors of a merge (copied into their buffers).
class PostingSource : public hitio::HitSource {
public:
    PostingSource(int64_t offset, size_t count, int s_num) : offset_(offset), left_(count), s_num_(s_num) {}
    size_t fill(HitEntry* dst, size_t max) override;

private:
    int64_t offset_;
    size_t left_;
    int s_num_;
};

}  // namespace dk::srch

// The posting file's one reader: the bounds of a list, its reading (copied or mapped), the
// short-read error and the record file's bounds, for every search step and thread.
#include "srch/postingreader.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "delvekit.h"
#include "formats/crc32c.h"
#include "session/databasechecks.h"
#include "srch/searchcontext.h"

namespace dk::srch {

std::optional<PostingReadWay> ParsePostingReadWay(std::string_view value) {
    if (value == "copy") return PostingReadWay::Copy;
    if (value == "map") return PostingReadWay::Map;
    return std::nullopt;
}

const char* PostingReadWayName(PostingReadWay way) { return way == PostingReadWay::Map ? "map" : "copy"; }

namespace {

// A posting file shorter than this is copied without measuring: its lists are read in a
// few chunks either way.
constexpr int64_t kMeasuredFileBytes = int64_t{32} << 20;

std::optional<PostingReadWay> SettingWay() {
    const char* v = std::getenv(kPostingReadSetting);
    return v ? ParsePostingReadWay(v) : std::nullopt;
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Median(std::array<double, PostingReadTrial::kTrialChunks> t) {
    std::sort(t.begin(), t.end());
    return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
}

}  // namespace

PostingReadWay PostingReadTrial::next_way() {
    const std::lock_guard lock(m_);
    return turns_++ % 2 == 0 ? PostingReadWay::Copy : PostingReadWay::Map;
}

std::optional<PostingReadWay> PostingReadTrial::add(PostingReadWay way, double ns_per_posting) {
    const std::lock_guard lock(m_);
    const size_t w = way == PostingReadWay::Map ? 1 : 0;
    if (n_[0] == kTrialChunks && n_[1] == kTrialChunks) return std::nullopt;  // chosen already
    if (n_[w] < kTrialChunks) times_[w][n_[w]++] = ns_per_posting;
    if (n_[0] < kTrialChunks || n_[1] < kTrialChunks) return std::nullopt;
    return Median(times_[1]) < kMapMargin * Median(times_[0]) ? PostingReadWay::Map : PostingReadWay::Copy;
}

void PostingReadTrial::reset() {
    const std::lock_guard lock(m_);
    turns_ = 0;
    n_ = {};
}

PostingReader& Postings() {
    static PostingReader reader;
    return reader;
}

void PostingReader::begin_search() {
    const plat::File& records = DBFile[kRecordFile];
    const int64_t record_bytes = records.is_open() ? records.size() : -1;
    if (record_bytes < 0) hitio::Fail("SEARCH FAILED: THE RECORD FILE IS NOT OPEN");
    record_file_size_ = static_cast<uint64_t>(record_bytes);
    const plat::File& postings = DBFile[kPostingFile];
    const std::optional<plat::FileStamp> stamp = postings.is_open() ? postings.stamp() : std::nullopt;
    if (!stamp) {
        close();
        return;
    }
    if (!open_ || file_ != &postings || stamp_ != stamp) open(postings, *stamp);
    take_check();
}

// The check file's part for the posting file, taken anew for every search (the check file
// is the session's). A check file that is damaged or made for another posting file fails
// the search; none at all is said once for each posting file.
void PostingReader::take_check() {
    check_.reset();
    const DatabaseCheck& c = DatabaseChecks();
    switch (c.state) {
        case DatabaseCheck::State::Absent:
            if (!absence_noticed_)
                Report().unverified("DATABASE NOT VERIFIED: NO " + c.name);
            absence_noticed_ = true;
            return;
        case DatabaseCheck::State::Damaged:
            hitio::Fail("SEARCH FAILED: THE CHECK FILE " + c.name + " IS DAMAGED: " + c.why);
        case DatabaseCheck::State::Loaded: break;
    }
    check_ = c.file->starting(fmt::CheckedFile::Postings, 0);
    if (!check_ || check_->length != static_cast<uint64_t>(size_))
        hitio::Fail("SEARCH FAILED: " + DbName[kPostingFile] + " DOES NOT MATCH ITS CHECK FILE " + c.name +
                    ": ITS SIZE DIFFERS");
    // Blocks verified against another check file (one made anew since) count for nothing.
    if (!verified_ || verified_for_ != check_->crcs.data()) {
        verified_ = std::make_unique<std::atomic<uint64_t>[]>(static_cast<size_t>(check_->blocks() / 64 + 1));
        verified_for_ = check_->crcs.data();
    }
}

void PostingReader::open(const plat::File& file, const plat::FileStamp& stamp) {
    close();
    file_ = &file;
    stamp_ = stamp;
    size_ = stamp.size;
    const std::optional<PostingReadWay> setting = SettingWay();
    // A mapped page stays in the process's resident set once touched, outside the memory
    // budget's count: a file larger than the budget is copied unless mapping is asked for.
    const bool fits_budget = Options().memory_bytes == 0 || static_cast<uint64_t>(size_) <= Options().memory_bytes;
    const bool measure = !setting && size_ >= kMeasuredFileBytes && fits_budget;
    // Mapped unless copying is set: the measured chunks and whole lists (read_whole) use the
    // mapping whatever is chosen, so it stays until the file is closed.
    const bool may_map = setting != PostingReadWay::Copy;
    const bool mapped = may_map && size_ > 0 && view_.map_shared(file, 0, static_cast<size_t>(size_));
    way_.store(setting == PostingReadWay::Map && mapped ? PostingReadWay::Map : PostingReadWay::Copy);
    trial_.reset();
    measuring_.store(measure && mapped);
    open_ = true;
    absence_noticed_ = false;
    ReloadDatabaseCheck();
}

void PostingReader::close() {
    check_.reset();
    verified_.reset();
    verified_for_ = nullptr;
    view_.unmap();
    file_ = nullptr;
    stamp_.reset();
    open_ = false;
    size_ = 0;
    way_.store(PostingReadWay::Copy);
    measuring_.store(false);
}

void PostingReader::trial_time(PostingReadWay way, double ns_per_posting) {
    if (!measuring()) return;
    if (const auto chosen = trial_.add(way, ns_per_posting)) {
        way_.store(*chosen);
        measuring_.store(false);
    }
}

void PostingReader::require(int64_t offset, size_t n, int s_num) const {
    if (!open_) hitio::Fail("SEARCH FAILED: THE POSTING FILE IS NOT OPEN");
    const bool inside = offset >= 0 && offset <= size_ &&
                        static_cast<uint64_t>(size_ - offset) / sizeof(HitEntry) >= static_cast<uint64_t>(n);
    if (!inside) hitio::Fail("SEARCH FAILED: POSTING FILE TOO SHORT FOR SEARCH SET " + std::to_string(s_num + 1));
}

std::span<const HitEntry> PostingReader::read_as(PostingReadWay way, int64_t offset, size_t n,
                                                 std::span<HitEntry> buffer, int s_num, bool verify_them) const {
    require(offset, n, s_num);
    if (n == 0) return {};
    std::span<const HitEntry> got;
    if (way == PostingReadWay::Map && view_.data() && offset % static_cast<int64_t>(alignof(HitEntry)) == 0) {
        got = {reinterpret_cast<const HitEntry*>(view_.data() + offset), n};
    } else {
        if (buffer.size() < n) hitio::Fail("SEARCH FAILED: A POSTING BUFFER IS TOO SMALL");
        const size_t bytes = n * sizeof(HitEntry);
        if (verify_them && check_ && read_widened(offset, bytes, buffer.data(), s_num)) return buffer.first(n);
        if (file_->read_at(buffer.data(), bytes, offset) != bytes)
            hitio::Fail("SEARCH FAILED: POSTING FILE TOO SHORT FOR SEARCH SET " + std::to_string(s_num + 1));
        got = buffer.first(n);
    }
    if (verify_them && check_)
        verify(static_cast<uint64_t>(offset), {reinterpret_cast<const uint8_t*>(got.data()), got.size_bytes()}, s_num);
    return got;
}

// A short read (a probed block, a short list) whose end blocks are not verified yet is read
// widened to whole blocks of the check file and verified: one read instead of three. False
// when the read is long (its ends are read alone, once for the whole list) or its ends are
// verified already.
bool PostingReader::read_widened(int64_t offset, size_t bytes, HitEntry* dst, int s_num) const {
    constexpr size_t kWidenedBytes = size_t{64} << 10;
    const uint64_t block = check_->block;
    const auto from = static_cast<uint64_t>(offset), to = from + bytes;
    const bool ends_unverified = (from % block != 0 && !verified(from / block)) ||
                                 (to % block != 0 && to < static_cast<uint64_t>(size_) && !verified(to / block));
    if (bytes > kWidenedBytes || !ends_unverified) return false;
    const uint64_t wide_from = from / block * block;
    const uint64_t wide_to = std::min<uint64_t>((to + block - 1) / block * block, static_cast<uint64_t>(size_));
    thread_local std::vector<uint8_t> wide;
    wide.resize(static_cast<size_t>(wide_to - wide_from));
    if (file_->read_at(wide.data(), wide.size(), static_cast<int64_t>(wide_from)) != wide.size())
        hitio::Fail("SEARCH FAILED: POSTING FILE TOO SHORT FOR SEARCH SET " + std::to_string(s_num + 1));
    verify(wide_from, wide, s_num);
    std::memcpy(dst, wide.data() + (from - wide_from), bytes);
    return true;
}

// Every block of the check file that the postings read touch and that no read has verified
// yet: those wholly inside from the bytes read, the one or two at the ends (partly outside)
// read alone.
void PostingReader::verify(uint64_t from, std::span<const uint8_t> read, int s_num) const {
    const fmt::CheckPart& part = *check_;
    const uint64_t to = from + read.size();
    const uint8_t* bytes = read.data();
    thread_local std::vector<uint8_t> edge;
    const auto mismatch = [&](uint64_t j) {
        hitio::Fail("SEARCH FAILED: SET " + std::to_string(s_num + 1) + ": " +
                    CheckMismatchMessage(fmt::CheckedFile::Postings, part, j));
    };
    const auto whole_inside = [&](uint64_t j) {
        return j < part.blocks() && part.block_offset(j) >= from && part.block_offset(j) + part.block_length(j) <= to;
    };
    for (uint64_t j = from / part.block; j < part.blocks() && part.block_offset(j) < to; ++j) {
        if (verified(j)) continue;
        const uint64_t start = part.block_offset(j), length = part.block_length(j);
        // Three whole blocks inside the bytes read at once (the instruction's latency hidden).
        if (whole_inside(j + 2) && start >= from && part.block_length(j + 2) == part.block && !verified(j + 1) &&
            !verified(j + 2)) {
            uint32_t crc[3];
            const uint8_t* p = bytes + (start - from);
            fmt::Crc32cOfThree(p, p + part.block, p + 2 * part.block, part.block, crc);
            for (uint64_t k = 0; k < 3; ++k) {
                if (crc[k] != part.crc(j + k)) mismatch(j + k);
                mark_verified(j + k);
            }
            j += 2;
            continue;
        }
        // An end block partly outside the read is read alone (from the mapping it would fault
        // in the pages around it, which stay resident).
        const uint8_t* block = nullptr;
        if (whole_inside(j)) {
            block = bytes + (start - from);
        } else {
            edge.resize(static_cast<size_t>(length));
            if (file_->read_at(edge.data(), edge.size(), static_cast<int64_t>(start)) != edge.size())
                hitio::Fail("SEARCH FAILED: POSTING FILE TOO SHORT FOR SEARCH SET " + std::to_string(s_num + 1));
            block = edge.data();
        }
        if (fmt::Crc32c({block, static_cast<size_t>(length)}) != part.crc(j)) mismatch(j);
        mark_verified(j);
    }
}

void PostingReader::read_into(int64_t offset, size_t n, HitEntry* dst, int s_num, bool verify_them) const {
    const std::span<const HitEntry> got = read_as(way(), offset, n, {dst, n}, s_num, verify_them);
    if (!got.empty() && got.data() != dst) std::memcpy(dst, got.data(), got.size_bytes());
}

void PostingReader::prefetch(int64_t offset, size_t n) const {
    if (!open_ || offset < 0 || offset >= size_) return;
    const size_t bytes = std::min<uint64_t>(n * sizeof(HitEntry), static_cast<uint64_t>(size_ - offset));
    if (way() == PostingReadWay::Map) view_.will_need(static_cast<size_t>(offset), bytes);
    else file_->will_need(offset, bytes);
}

bool PostingReader::records_inside(const HitEntry* e, size_t n) const {
    uint32_t outside = 0;  // without branches: the common case is a clean list
    for (size_t i = 0; i < n; ++i) outside |= OutsideRecords(e[i], record_file_size_);
    return outside == 0;
}

void PostingReader::check_records(const HitEntry* e, size_t n, int s_num) const {
    if (!records_inside(e, n))
        hitio::Fail("SEARCH FAILED: SET " + std::to_string(s_num + 1) + ": A POSTING IN " + DbName[kPostingFile] +
                    " LIES OUTSIDE THE RECORD FILE " + DbName[kRecordFile]);
}

std::span<HitEntry> ThreadChunk(size_t which) {
    thread_local std::array<std::vector<HitEntry>, 2> chunks;
    std::vector<HitEntry>& c = chunks.at(which);
    if (c.empty()) c.resize(kReadChunk);
    return c;
}

PostingChunks::PostingChunks(int64_t offset, size_t count, int s_num, std::span<HitEntry> buffer)
    : offset_(offset), left_(count), s_num_(s_num), buffer_(buffer) {
    Postings().require(offset, count, s_num);
    if (buffer.empty() && count > 0) hitio::Fail("SEARCH FAILED: A POSTING BUFFER IS TOO SMALL");
    if (count > buffer.size()) Postings().prefetch(offset, count);
}

std::span<const HitEntry> PostingChunks::next() {
    end_sample();  // the first chunk has been dealt with
    const size_t n = std::min(left_, buffer_.size());
    if (n == 0) return {};
    PostingReader& reader = Postings();
    PostingReadWay way = reader.way();
    // A sample: a whole chunk that another follows (whose read ends its time).
    if (chunks_ == 0 && n == kReadChunk && left_ > n && reader.measuring()) {
        way = reader.trial_way();
        sample_way_ = way;
        sample_start_ns_ = NowNs();
    }
    const std::span<const HitEntry> got = reader.read_as(way, offset_, n, buffer_, s_num_);
    offset_ += static_cast<int64_t>(n * sizeof(HitEntry));
    left_ -= n;
    ++chunks_;
    return got;
}

void PostingChunks::end_sample() {
    if (!sample_way_) return;
    Postings().trial_time(*sample_way_, static_cast<double>(NowNs() - sample_start_ns_) / kReadChunk);
    sample_way_.reset();
}

size_t PostingSource::fill(HitEntry* dst, size_t max) {
    const size_t n = std::min(max, left_);
    if (n == 0) return 0;
    Postings().read_into(offset_, n, dst, s_num_);
    offset_ += static_cast<int64_t>(n * sizeof(HitEntry));
    left_ -= n;
    return n;
}

}  // namespace dk::srch

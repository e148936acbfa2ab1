// In-memory lower bound for the search benchmark: the same query computed as directly as
// memory allows. Each set's postings are read once, in place (the posting file is mapped)
// or (--copy) copied into a buffer of the thread, in cache-sized chunks, and reduced to
// record addresses (4 bytes) as they arrive, keeping the first entry of a record; a list
// already in order is never sorted (a range's ordered stretches are merged pairwise); the
// sets are combined as they come (AND and NOT galloping when one side is much shorter,
// a run of ORs merged pairwise in one tree); nothing is written but the count.
// As in delvekit-search, a long list (and a long adjacency pair) is read in parts on up to
// twelve threads, and a list
// that the database's skip file promises to be in order, beside a far shorter list of an
// AND or NOT, is not read but searched (binary search of the mapped list per record).
//
// usage: search_lower [--map|--copy] POSTING_FILE QUERY.low   (--map, the default: lists read mapped)
//   each line of QUERY.low: LOGIC P OFFSET COUNT  |  LOGIC A OFFSET1 COUNT1 OFFSET2 COUNT2 DIST
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "formats/skipfile.h"
#include "srch/srch_internal.h"

namespace {

struct Entry {
    uint32_t addr;
    uint16_t pos;
    uint16_t len;
};
static_assert(sizeof(Entry) == 8);
// Grown without being cleared first: every slot is written before it is read.
template <class T>
struct Uninitialized : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Uninitialized<U>;
    };
    Uninitialized() = default;
    template <class U>
    Uninitialized(const Uninitialized<U>&) {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using Records = std::vector<uint32_t, Uninitialized<uint32_t>>;
using Span = std::span<const uint32_t>;

unsigned Threads() { return std::min(12u, std::max(1u, std::thread::hardware_concurrency())); }

// f(i) for every i below n on up to twelve threads, all done on return: the search's own
// pool of threads kept from call to call (the thread handling, not the search, is shared).
void ParallelFor(size_t n, const std::function<void(size_t)>& f) {
    dk::srch::RunParallel(n, [&f](size_t i, const std::atomic<bool>&) { f(i); });
}

int fd = -1;
const char* mapped = nullptr;  // the whole posting file, read in place
size_t mapped_size = 0;
constexpr size_t kChunk = size_t{1} << 15;

// n entries at a byte offset of the posting file, where they lie.
const Entry* At(long long offset, size_t n) {
    if (offset < 0 || static_cast<size_t>(offset) + n * sizeof(Entry) > mapped_size) {
        std::cerr << "short read of the posting file\n";
        std::exit(1);
    }
    return reinterpret_cast<const Entry*>(mapped + offset);
}

void ReadAt(long long offset, Entry* dst, size_t n) {
    const size_t bytes = n * sizeof(Entry);
    if (static_cast<size_t>(pread(fd, dst, bytes, offset)) != bytes) {
        std::cerr << "short read of the posting file\n";
        std::exit(1);
    }
}

// Lists read where they lie in the mapped file, or (--copy) a chunk at a time into buffers
// of each thread, as delvekit-search reads them (the walk of an adjacency pair in parts
// too): which is faster depends on the machine (the cost of a mapped page's first touch
// against that of copying it), and the benchmark runs both.
bool copy_chunks = false;

// n (at most a chunk of) entries at a byte offset of the posting file: where they lie, or
// copied into the thread's buffer b (of two: a pair's lists have one each).
const Entry* ChunkAt(long long offset, size_t n, size_t b = 0) {
    if (!copy_chunks) return At(offset, n);
    thread_local std::vector<Entry> chunks[2] = {std::vector<Entry>(kChunk), std::vector<Entry>(kChunk)};
    ReadAt(offset, chunks[b].data(), n);
    return chunks[b].data();
}

Records Union(Span a, Span b) {
    Records r(a.size() + b.size());
    size_t i = 0, j = 0, k = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t x = a[i], y = b[j];
        r[k++] = x < y ? x : y;
        i += x <= y;
        j += y <= x;
    }
    while (i < a.size()) r[k++] = a[i++];
    while (j < b.size()) r[k++] = b[j++];
    r.resize(k);
    return r;
}

// Lists merged pairwise in one tree.
Records UnionAll(const std::vector<Span>& lists) {
    if (lists.empty()) return {};
    if (lists.size() == 1) return Records(lists[0].begin(), lists[0].end());
    std::vector<Records> level;
    for (size_t i = 0; i + 1 < lists.size(); i += 2) level.push_back(Union(lists[i], lists[i + 1]));
    if (lists.size() % 2) level.emplace_back(lists.back().begin(), lists.back().end());
    while (level.size() > 1) {
        std::vector<Records> next;
        for (size_t i = 0; i + 1 < level.size(); i += 2) next.push_back(Union(level[i], level[i + 1]));
        if (level.size() % 2) next.push_back(std::move(level.back()));
        level = std::move(next);
    }
    return std::move(level[0]);
}

std::vector<Span> SpansOf(const std::vector<Records>& lists) { return {lists.begin(), lists.end()}; }

// Pieces put side by side (on several threads when long), a value that ends one piece and
// starts the next kept once.
Records Join(const std::vector<Records>& pieces) {
    std::vector<size_t> from(pieces.size(), 0), at(pieces.size() + 1, 0);
    bool any = false;
    uint32_t last = 0;
    for (size_t p = 0; p < pieces.size(); ++p) {
        if (!pieces[p].empty()) {
            from[p] = any && pieces[p].front() == last ? 1 : 0;
            last = pieces[p].back();
            any = true;
        }
        at[p + 1] = at[p] + pieces[p].size() - from[p];
    }
    Records r(at.back());
    const auto copy = [&](size_t p) {
        std::copy(pieces[p].begin() + long(from[p]), pieces[p].end(), r.begin() + long(at[p]));
    };
    if (r.size() < (size_t{1} << 16)) {
        for (size_t p = 0; p < pieces.size(); ++p) copy(p);
    } else {
        ParallelFor(pieces.size(), copy);
    }
    return r;
}

// An operation on sorted lists done in bands of record addresses on several threads when
// the lists are long: each band takes its piece of every list, and the bands' results are
// put side by side.
template <class Op>
Records InBands(const std::vector<Span>& lists, Op op) {
    size_t total = 0;
    uint64_t lo = UINT32_MAX, hi = 0;
    for (const Span l : lists) {
        total += l.size();
        if (!l.empty()) {
            lo = std::min<uint64_t>(lo, l.front());
            hi = std::max<uint64_t>(hi, l.back());
        }
    }
    const size_t parts = std::min<size_t>(Threads(), total / (size_t{1} << 16));
    if (parts < 2 || hi <= lo) return op(lists);
    std::vector<Records> got(parts);
    ParallelFor(parts, [&](size_t p) {
        const uint64_t from = lo + (hi + 1 - lo) * p / parts, to = lo + (hi + 1 - lo) * (p + 1) / parts;
        std::vector<Span> mine;
        for (const Span l : lists) {
            const auto b = std::lower_bound(l.begin(), l.end(), from);
            const auto e = std::lower_bound(b, l.end(), to);
            mine.push_back(l.subspan(static_cast<size_t>(b - l.begin()), static_cast<size_t>(e - b)));
        }
        got[p] = op(mine);
    });
    return Join(got);
}

#if defined(__x86_64__) && defined(__GNUC__)
// For each mask of the addresses kept of eight, the lanes that move them to the front.
struct CompressTable {
    alignas(32) uint32_t lanes[256][8];
};
constexpr CompressTable MakeCompressTable() {
    CompressTable t{};
    for (uint32_t m = 0; m < 256; ++m)
        for (uint32_t j = 0, to = 0; j < 8; ++j)
            if (m >> j & 1) t.lanes[m][to++] = j;
    return t;
}
constexpr CompressTable kCompress = MakeCompressTable();

// Eight postings at a time while no record is below the one before: their records, the
// first of each stretch kept. Returns where it stopped (at a descent, or fewer than eight
// from the end).
__attribute__((target("avx2,popcnt"))) size_t ReduceWideAvx2(const Entry* buf, size_t i, size_t n, uint32_t* out,
                                                               size_t& k, uint32_t& prev) {
    __m256i last = _mm256_set1_epi32(static_cast<int>(prev));
    const __m256i back_one = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    for (; i + 8 <= n; i += 8) {
        __builtin_prefetch(buf + i + 512);
        const __m256 lo = _mm256_loadu_ps(reinterpret_cast<const float*>(buf + i));
        const __m256 hi = _mm256_loadu_ps(reinterpret_cast<const float*>(buf + i + 4));
        const __m256i a = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(lo, hi, 0x88)), 0xD8);
        const __m256i before = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, back_one), last, 1);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_max_epu32(a, before), a))) != 0xFF) break;
        const auto keep = static_cast<uint32_t>(~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, before))) & 0xFF);
        const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompress.lanes[keep]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permutevar8x32_epi32(a, lanes));
        k += static_cast<size_t>(__builtin_popcount(keep));
        last = _mm256_permutevar8x32_epi32(a, _mm256_set1_epi32(7));
    }
    prev = static_cast<uint32_t>(_mm256_extract_epi32(last, 0));
    return i;
}
#endif

// As many postings as the wide form takes (none without one).
size_t ReduceWide(const Entry* buf, size_t i, size_t n, uint32_t* out, size_t& k, uint32_t& prev) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (avx2) return ReduceWideAvx2(buf, i, n, out, k, prev);
#endif
    (void)buf, (void)n, (void)out, (void)k, (void)prev;
    return i;
}

// A run of postings as sorted record addresses: reduced as read; ordered stretches merged.
Records ReadRecordsHere(long long offset, long long count) {
    std::vector<Records> stretches(1);
    uint32_t prev = 0;
    bool any = false;
    for (long long left = count; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<long long>(left, kChunk));
        const Entry* buf = ChunkAt(offset, n);
        Records* cur = &stretches.back();
        size_t i = 0;
        while (i < n) {
            // One ordered stretch of the chunk, reduced without branches on the data.
            size_t k = cur->size();
            cur->resize(k + (n - i));
            uint32_t* out = cur->data();
            if (!any) {
                out[k++] = buf[i].addr;
                prev = buf[i++].addr;
                any = true;
            }
            while (i < n) {
                i = ReduceWide(buf, i, n, out, k, prev);
                if (i == n) break;
                __builtin_prefetch(buf + i + 512);  // a page ahead, as delvekit-search reads
                const uint32_t a = buf[i].addr;
                if (a < prev) break;  // a new ordered stretch (the next term of a range)
                out[k] = a;
                k += a != prev;
                prev = a;
                ++i;
            }
            cur->resize(k);
            if (i < n) {
                stretches.emplace_back();
                cur = &stretches.back();
                cur->push_back(buf[i].addr);
                prev = buf[i++].addr;
            }
        }
        offset += static_cast<long long>(n * sizeof(Entry));
        left -= static_cast<long long>(n);
    }
    if (stretches.size() == 1) return std::move(stretches[0]);
    return UnionAll(SpansOf(stretches));
}

constexpr long long kMinPart = 1 << 16;

// The list in parts on several threads; parts in order are put side by side, else merged.
Records ReadRecords(long long offset, long long count) {
    const long long parts = std::min<long long>(std::min(12u, std::max(1u, std::thread::hardware_concurrency())),
                                                count / kMinPart);
    if (parts < 2) return ReadRecordsHere(offset, count);
    std::vector<Records> got(static_cast<size_t>(parts));
    std::vector<long long> from(static_cast<size_t>(parts) + 1, 0);
    for (long long p = 0; p < parts; ++p) from[size_t(p) + 1] = from[size_t(p)] + count / parts + (p < count % parts ? 1 : 0);
    ParallelFor(static_cast<size_t>(parts), [&](size_t p) {
        got[p] = ReadRecordsHere(offset + from[p] * 8, from[p + 1] - from[p]);
    });
    bool side_by_side = true;
    for (size_t p = 1; p < got.size() && side_by_side; ++p)
        side_by_side = got[p - 1].empty() || got[p].empty() || got[p - 1].back() <= got[p].front();
    if (!side_by_side) return InBands(SpansOf(got), UnionAll);
    return Join(got);
}

std::vector<Entry> ReadEntries(long long offset, long long count) {
    std::vector<Entry> v(static_cast<size_t>(count));
    if (count > 0) ReadAt(offset, v.data(), v.size());
    auto before = [](const Entry& a, const Entry& b) { return a.addr != b.addr ? a.addr < b.addr : a.pos < b.pos; };
    if (!std::is_sorted(v.begin(), v.end(), before)) std::sort(v.begin(), v.end(), before);
    return v;
}

// A posting list read in chunks as it is walked; `ordered` turns false on an entry out of
// order (the walk is then done again on the whole lists, sorted).
class Stream {
public:
    // With copy_chunks, `buffer` (0 or 1) names the thread's buffer that the chunks are read
    // into (a pair's two lists have one each).
    Stream(long long offset, long long count, size_t buffer) : offset_(offset), left_(count), buffer_(buffer) {
        refill();
    }
    bool done() const { return i_ == n_; }
    const Entry& cur() const { return buf_[i_]; }
    void next() {
        if (++i_ == n_) refill();
    }
    bool ordered = true;

private:
    void refill() {
        i_ = 0;
        n_ = static_cast<size_t>(std::min<long long>(left_, kChunk));
        if (n_ == 0) return;
        buf_ = ChunkAt(offset_, n_, buffer_);
        for (size_t k = 0; k < n_; ++k) {
            const uint64_t key = uint64_t{buf_[k].addr} << 16 | buf_[k].pos;
            ordered &= key >= last_;
            last_ = key;
        }
        offset_ += static_cast<long long>(n_ * sizeof(Entry));
        left_ -= static_cast<long long>(n_);
    }
    long long offset_, left_;
    size_t buffer_;
    const Entry* buf_ = nullptr;
    size_t i_ = 0, n_ = 0;
    uint64_t last_ = 0;
};

template <class A, class B>
void WalkInto(A& a, B& b, int dist, Records& r) {
    while (!a.done() && !b.done()) {
        if (a.cur().addr < b.cur().addr) { a.next(); continue; }
        if (a.cur().addr > b.cur().addr) { b.next(); continue; }
        const uint32_t rec = a.cur().addr;
        bool hit = false;
        for (; !a.done() && a.cur().addr == rec; a.next()) {
            if (hit) continue;
            while (!b.done() && b.cur().addr == rec && b.cur().pos + dist < a.cur().pos) b.next();
            if (!b.done() && b.cur().addr == rec && b.cur().pos <= a.cur().pos + dist) hit = true;
        }
        while (!b.done() && b.cur().addr == rec) b.next();
        if (hit) r.push_back(rec);
    }
}

template <class A, class B>
Records Walk(A& a, B& b, int dist) {
    Records r;
    WalkInto(a, b, dist, r);
    return r;
}

// Entries of a sorted vector as a stream.
struct VectorStream {
    const std::vector<Entry>& v;
    size_t i = 0;
    bool done() const { return i == v.size(); }
    const Entry& cur() const { return v[i]; }
    void next() { ++i; }
};

// Entries of a span in order as a stream.
struct SpanStream {
    const Entry* at;
    const Entry* end;
    bool done() const { return at == end; }
    const Entry& cur() const { return *at; }
    void next() { ++at; }
};

bool InOrder(const Entry* e, size_t n) {
    uint32_t disorder = 0;
    for (size_t i = 1; i < n; ++i)
        disorder |= static_cast<uint32_t>((uint64_t{e[i].addr} << 16 | e[i].pos) < (uint64_t{e[i - 1].addr} << 16 | e[i - 1].pos));
    return disorder == 0;
}

// The pairs of two lists in order, in place: the records both have are found without
// branches on the data, and only those are walked.
Records WalkShared(const Entry* a, size_t na, const Entry* b, size_t nb, int dist) {
    Records r;
    size_t i = 0, j = 0;
    while (i < na && j < nb) {
        const uint32_t x = a[i].addr, y = b[j].addr;
        if (x == y) [[unlikely]] {
            size_t ie = i + 1, je = j + 1;
            while (ie < na && a[ie].addr == x) ++ie;
            while (je < nb && b[je].addr == x) ++je;
            SpanStream sa{a + i, a + ie}, sb{b + j, b + je};
            WalkInto(sa, sb, dist, r);
            i = ie;
            j = je;
            continue;
        }
        i += x < y;
        j += y < x;
    }
    return r;
}

// Long lists in order cut at the same records and walked in parts on up to twelve threads,
// as delvekit-search does; nothing when a part is out of order.
std::optional<Records> AdjacentInParts(long long off1, long long count1, long long off2, long long count2, int dist) {
    const long long parts = std::min<long long>(std::min(12u, std::max(1u, std::thread::hardware_concurrency())),
                                                (count1 + count2) / kMinPart);
    if (parts < 2) return std::nullopt;
    const Entry* a = At(off1, static_cast<size_t>(count1));
    const Entry* b = At(off2, static_cast<size_t>(count2));
    auto first_at_or_above = [](const Entry* e, size_t n, uint32_t x) {
        return static_cast<size_t>(std::lower_bound(e, e + n, x, [](const Entry& v, uint32_t k) { return v.addr < k; }) - e);
    };
    std::vector<size_t> cut1(size_t(parts) + 1, 0), cut2(size_t(parts) + 1, 0);
    cut1.back() = size_t(count1);
    cut2.back() = size_t(count2);
    for (size_t p = 1; p < size_t(parts); ++p) {
        const uint32_t rec = a[p * size_t(count1) / size_t(parts)].addr;
        cut1[p] = first_at_or_above(a, size_t(count1), rec);
        cut2[p] = first_at_or_above(b, size_t(count2), rec);
        if (cut1[p] < cut1[p - 1] || cut2[p] < cut2[p - 1]) return std::nullopt;
    }
    std::vector<Records> got(static_cast<size_t>(parts));
    std::vector<char> ordered(static_cast<size_t>(parts), 0);
    ParallelFor(static_cast<size_t>(parts), [&](size_t p) {
        const size_t na = cut1[p + 1] - cut1[p], nb = cut2[p + 1] - cut2[p];
        if (copy_chunks) {  // the parts' lists read a chunk at a time, as delvekit-search reads them
            Stream sa(off1 + static_cast<long long>(cut1[p] * sizeof(Entry)), static_cast<long long>(na), 0);
            Stream sb(off2 + static_cast<long long>(cut2[p] * sizeof(Entry)), static_cast<long long>(nb), 1);
            got[p] = Walk(sa, sb, dist);
            while (!sa.done()) sa.next();  // the rest checked for order too
            while (!sb.done()) sb.next();
            ordered[p] = sa.ordered && sb.ordered;
            return;
        }
        const Entry* pa = a + cut1[p];
        const Entry* pb = b + cut2[p];
        ordered[p] = InOrder(pa, na) && InOrder(pb, nb);
        if (ordered[p]) got[p] = WalkShared(pa, na, pb, nb, dist);
    });
    if (std::find(ordered.begin(), ordered.end(), 0) != ordered.end()) return std::nullopt;
    return Join(got);  // parts of records apart: nothing is shared at their edges
}

Records Adjacent(long long off1, long long count1, long long off2, long long count2, int dist) {
    if (auto r = AdjacentInParts(off1, count1, off2, count2, dist)) return std::move(*r);
    {
        Stream a(off1, count1, 0), b(off2, count2, 1);
        Records r = Walk(a, b, dist);
        if (a.ordered && b.ordered) return r;
    }
    const auto va = ReadEntries(off1, count1), vb = ReadEntries(off2, count2);
    VectorStream a{va}, b{vb};
    return Walk(a, b, dist);
}

size_t Gallop(Span l, size_t from, uint32_t x) {
    size_t step = 1, lo = from, hi = from;
    while (hi < l.size() && l[hi] < x) {
        lo = hi + 1;
        hi += step;
        step *= 2;
    }
    return static_cast<size_t>(std::lower_bound(l.begin() + long(lo), l.begin() + long(std::min(hi, l.size())), x) - l.begin());
}

Records AndHere(Span a, Span b) {
    const Span small = a.size() < b.size() ? a : b;
    const Span large = a.size() < b.size() ? b : a;
    Records r;
    if (large.size() > 16 * small.size()) {
        r.reserve(small.size());
        size_t j = 0;
        for (uint32_t x : small) {
            j = Gallop(large, j, x);
            if (j < large.size() && large[j] == x) r.push_back(x);
        }
        return r;
    }
    r.resize(small.size());
    size_t i = 0, j = 0, k = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t x = a[i], y = b[j];
        r[k] = x;
        k += x == y;
        i += x <= y;
        j += y <= x;
    }
    r.resize(k);
    return r;
}

Records NotHere(Span a, Span b) {
    Records r;
    if (a.size() > 16 * b.size()) {
        r.reserve(a.size());
        size_t i = 0;
        for (uint32_t y : b) {
            const size_t at = Gallop(a, i, y);
            r.insert(r.end(), a.begin() + long(i), a.begin() + long(at));
            i = at < a.size() && a[at] == y ? at + 1 : at;
        }
        r.insert(r.end(), a.begin() + long(i), a.end());
        return r;
    }
    r.resize(a.size());
    size_t i = 0, j = 0, k = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t x = a[i], y = b[j];
        r[k] = x;
        k += x < y;
        i += x <= y;
        j += y <= x;
    }
    while (i < a.size()) r[k++] = a[i++];
    r.resize(k);
    return r;
}

Records And(const Records& a, const Records& b) {
    return InBands({a, b}, [](const std::vector<Span>& l) { return AndHere(l[0], l[1]); });
}
Records Not(const Records& a, const Records& b) {
    return InBands({a, b}, [](const std::vector<Span>& l) { return NotHere(l[0], l[1]); });
}

// The skip file of the posting file, if there is one that fits it.
// The skip file of the posting file, mapped when a query first may use it.
std::string skip_name;
const uint8_t* skip_map = nullptr;
std::optional<dk::fmt::SkipFile> skips;
bool skips_tried = false;

const dk::fmt::SkipFile* Skips() {
    if (!skips_tried) {
        skips_tried = true;
        const int sfd = open(skip_name.c_str(), O_RDONLY);
        struct stat st {};
        if (sfd >= 0 && fstat(sfd, &st) == 0 && st.st_size > 0) {
            void* m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, sfd, 0);
            if (m != MAP_FAILED) {
                skip_map = static_cast<const uint8_t*>(m);
                skips = dk::fmt::SkipFile::Parse({skip_map, static_cast<size_t>(st.st_size)}, mapped_size);
            }
        }
        if (sfd >= 0) close(sfd);
    }
    return skips ? &*skips : nullptr;
}

// The list's block starts when it is in order (the skip file says so) and far longer than
// `records`.
std::optional<dk::fmt::SkipList> Searchable(long long offset, long long count, size_t records) {
    if (count < 512 * static_cast<long long>(std::max<size_t>(records, 1)) || !Skips()) return std::nullopt;
    return skips->find(static_cast<uint64_t>(offset), static_cast<uint32_t>(count));
}

// The records of `of` that the ordered list has (keep_present) or lacks: the block that can
// hold each is found from the block starts and read alone.
Records Search(const Records& of, const dk::fmt::SkipList& list, bool keep_present) {
    Records r;
    std::vector<Entry> block(list.block);
    size_t lo_from = 0;
    for (const uint32_t x : of) {
        size_t lo = lo_from, hi = list.blocks();  // the last block that starts below x
        while (hi - lo > 1) {
            const size_t mid = lo + (hi - lo) / 2;
            if (list.start(mid) < x) lo = mid;
            else hi = mid;
        }
        lo_from = lo;
        const size_t first = lo * list.block;
        const size_t n = std::min<size_t>(list.block, list.count - first);
        ReadAt(static_cast<long long>(list.offset + first * sizeof(Entry)), block.data(), n);
        bool found = std::any_of(block.begin(), block.begin() + long(n), [x](const Entry& e) { return e.addr == x; });
        if (!found && lo + 1 < list.blocks()) found = list.start(lo + 1) == x;
        if (found == keep_present) r.push_back(x);
    }
    return r;
}

struct Line {
    int logic = 0;
    char kind = 0;
    long long off = 0, count = 0, off2 = 0, count2 = 0;
    int dist = 0;
};

Records SetOf(const Line& l) {
    return l.kind == 'A' ? Adjacent(l.off, l.count, l.off2, l.count2, l.dist) : ReadRecords(l.off, l.count);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && (std::string(argv[1]) == "--copy" || std::string(argv[1]) == "--map")) {
        copy_chunks = std::string(argv[1]) == "--copy";
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::cerr << "usage: search_lower [--map|--copy] POSTING_FILE QUERY.low\n";
        return 2;
    }
    // Freed blocks kept for the next set's lists, as delvekit-search keeps them.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    fd = open(argv[1], O_RDONLY);
    std::ifstream q(argv[2]);
    struct stat st {};
    if (fd < 0 || !q || fstat(fd, &st) != 0) {
        std::cerr << "cannot open the inputs\n";
        return 1;
    }
    mapped_size = static_cast<size_t>(st.st_size);
    void* m = mmap(nullptr, mapped_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m == MAP_FAILED) {
        std::cerr << "cannot map the posting file\n";
        return 1;
    }
    mapped = static_cast<const char*>(m);
    skip_name = dk::fmt::SkipFileName(argv[1]);
    std::vector<Line> lines;
    for (std::string text; std::getline(q, text);) {
        std::istringstream in(text);
        Line l;
        in >> l.logic >> l.kind >> l.off >> l.count;
        if (l.kind == 'A') in >> l.off2 >> l.count2 >> l.dist;
        lines.push_back(l);
    }
    Records result;
    std::vector<Records> ors;  // a run of OR sets, merged when it ends
    auto flush_ors = [&] {
        if (ors.empty()) return;
        ors.insert(ors.begin(), std::move(result));
        result = InBands(SpansOf(ors), UnionAll);
        ors.clear();
    };
    size_t next = 1;
    std::optional<dk::fmt::SkipList> first_list;
    if (lines.size() >= 2 && lines[0].kind == 'P' && lines[1].kind == 'P' && lines[1].logic == 1)
        first_list = Searchable(lines[0].off, lines[0].count, static_cast<size_t>(lines[1].count));
    if (first_list) {
        result = Search(ReadRecords(lines[1].off, lines[1].count), *first_list, true);
        next = 2;
    } else if (!lines.empty()) {
        result = SetOf(lines[0]);
    }
    for (size_t i = next; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.logic == 2) {
            ors.push_back(SetOf(l));
            continue;
        }
        flush_ors();
        if (l.logic == 1 || l.logic == 3) {
            if (const auto list = l.kind == 'P' ? Searchable(l.off, l.count, result.size()) : std::nullopt) {
                result = Search(result, *list, l.logic == 1);
                continue;
            }
        }
        const Records set = SetOf(l);
        if (l.logic == 1) result = And(result, set);
        else if (l.logic == 3) result = Not(result, set);
    }
    flush_ors();
    std::printf("%zu\n", result.size());
    return 0;
}

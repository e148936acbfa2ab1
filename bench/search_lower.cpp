// In-memory lower bound for the search benchmark: the count of a query computed as directly
// as this machine allows, as a yardstick for delvekit-search.
//
// The posting file is mapped. The record-address space is cut into ranges (at quantiles of
// the query's longest list), and up to twelve threads, started once, take ranges from a
// shared counter. Every list's cuts at the range bounds are found first (by the same
// threads, a list at a time, each cut by galloping on from the one before), so that a
// thread finds the piece of every list of the query in its range and reads only that piece,
// where it lies. It combines each piece with the range's result so far as it reads it:
// AND and NOT in place, OR merged into one second buffer, a range of a few terms as an OR
// of their pieces, adjacency by walking the word positions of the records both pieces
// hold. Of every record the first entry counts, and no list in order is sorted. A list 512
// times longer than the result it is combined with is not read: each record is looked up
// in the one block of the list that can hold it (found from the skip file's block starts).
// A range of many terms (hundreds of short lists, whose pieces would cost a cache miss or
// two each) is read list by list, a chunk at a time, its records put into buckets of the
// thread by range and, per range, radix sorted. At the end the ranges' counts are added.
//
// The answer does not rest on an order nobody promised: a list that the skip file does not
// name is checked wherever it is read (every piece in order and inside its range, which
// together prove the whole list in order); one found out of order makes the query run
// again by sorting, on one thread. A list the skip file names is trusted to be in order,
// as delvekit-search trusts it when it probes.
//
// usage: search_lower POSTING_FILE QUERY.low
//   each line of QUERY.low, one per search set (LOGIC 0 first, 1 AND, 2 OR, 3 NOT):
//     LOGIC P OFFSET COUNT                          the postings of one term
//     LOGIC R K OFFSET1 COUNT1 ... OFFSETK COUNTK   a range: the postings of K terms
//     LOGIC A OFFSET1 COUNT1 OFFSET2 COUNT2 DIST    adjacency of two terms
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/entries.h"
#include "formats/skipfile.h"

namespace {

using Entry = dk::HitEntry;

constexpr unsigned kMaxThreads = 12;
constexpr size_t kRangePostings = size_t{1} << 15;  // postings of the query per range, about
constexpr size_t kMaxRanges = 256;
constexpr size_t kSearchRatio = 512;   // a list this many times the result is searched, not read
constexpr size_t kGatherTerms = 8;       // a range of more terms is gathered by range ...
constexpr size_t kGatherChunk = 1 << 16;  // ... this many postings at a time


// One term's postings where they lie in the mapped file, and where each range's piece starts.
struct List {
    const Entry* e = nullptr;
    size_t n = 0;
    bool promised = false;    // the skip file promises the list in order ...
    dk::fmt::SkipList skip;   // ... and gives the record of every block's first posting
    std::vector<size_t> cut;  // cut[r] .. cut[r + 1] is range r's piece (none when gathered)
    int gathered = -1;        // the gathered set it belongs to
};

struct Set {
    int logic = 0;
    char kind = 'P';
    std::vector<size_t> lists;  // indexes into the query's lists
    int dist = 0;
    size_t postings = 0;
    int gathered = -1;  // a range of many terms: its number among those gathered by range
};

std::vector<List> lists;
std::vector<Set> sets;
std::vector<uint64_t> bounds;  // range r holds the records in [bounds[r], bounds[r + 1])
std::atomic<bool> disorder{false};

// A growing buffer of records, never cleared: every slot is written before it is read.
struct Buffer {
    std::unique_ptr<uint32_t[]> p;
    size_t cap = 0;
    uint32_t* room(size_t n) {
        if (n > cap) {
            cap = std::max(n, cap * 2);
            p = std::make_unique_for_overwrite<uint32_t[]>(cap);
        }
        return p.get();
    }
};

// A thread's working memory, kept from range to range.
struct Work {
    Buffer a, b, x, y;
};

// The piece of list l in range r: checked to lie in the range.
struct Piece {
    const Entry* e;
    size_t n;
};
int posting_fd = -1;

Piece PieceOf(const List& l, size_t r) {
    const Piece p{l.e + l.cut[r], l.cut[r + 1] - l.cut[r]};
    if (p.n != 0 && (p.e[0].RecordAddr < bounds[r] || p.e[p.n - 1].RecordAddr >= bounds[r + 1])) disorder = true;
    return p;
}

// The records of a piece, the first entry of each, into out; the number written.
[[gnu::noinline]] size_t Reduce(Piece p, uint32_t* out) {
    if (p.n == 0) return 0;
    size_t k = 1;
    uint32_t prev = p.e[0].RecordAddr, bad = 0;
    out[0] = prev;
    for (size_t i = 1; i < p.n; ++i) {
        const uint32_t a = p.e[i].RecordAddr;
        bad |= a < prev;
        out[k] = a;
        k += a != prev;
        prev = a;
    }
    if (bad) disorder = true;
    return k;
}

// Postings of a piece from i on checked for order (those that a combination did not read).
void CheckRest(Piece p, size_t i) {
    uint32_t bad = 0;
    for (i = std::max<size_t>(i, 1); i < p.n; ++i) bad |= p.e[i].RecordAddr < p.e[i - 1].RecordAddr;
    if (bad) disorder = true;
}

// The records of a[0..n) that list l has (keep true) or lacks, in place, each looked up in
// the one block that can hold it (found from the skip file's block starts), read alone.
size_t Probe(uint32_t* a, size_t n, const List& l, bool keep) {
    thread_local std::vector<Entry> block;
    const dk::fmt::SkipList& sk = l.skip;
    block.resize(sk.block);
    size_t k = 0, from = 0;
    const size_t blocks = sk.blocks();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t x = a[i];
        size_t lo = from, hi = blocks;  // the last block that starts below x (or the first)
        while (hi - lo > 1) {
            const size_t mid = lo + (hi - lo) / 2;
            if (sk.start(mid) < x) lo = mid;
            else hi = mid;
        }
        from = lo;
        const size_t first = lo * sk.block, m = std::min<size_t>(sk.block, sk.count - first);
        const auto bytes = static_cast<ssize_t>(m * sizeof(Entry));
        if (pread(posting_fd, block.data(), static_cast<size_t>(bytes), static_cast<off_t>(sk.offset + first * sizeof(Entry))) != bytes) {
            std::cerr << "search_lower: short read of the posting file\n";
            std::exit(1);
        }
        bool has = lo + 1 < blocks && sk.start(lo + 1) == x;
        for (size_t j = 0; j < m; ++j) has |= block[j].RecordAddr == x;
        a[k] = x;
        k += has == keep;
    }
    return k;
}

// The records of a[0..n) that the piece of list l has (keep true) or lacks, in place; the
// number kept. A piece far longer than the records is not read: they are looked up in it.
[[gnu::noinline]] size_t Filter(uint32_t* a, size_t n, Piece p, const List& l, bool keep) {
    const bool promised = l.promised;
    if (promised && p.n > kSearchRatio * n) return Probe(a, n, l, keep);
    size_t k = 0;
    size_t i = 0, j = 0;
    uint32_t prev = 0, bad = 0;
    if (keep) {
        while (i < n && j < p.n) {
            const uint32_t x = a[i], y = p.e[j].RecordAddr;
            bad |= y < prev;
            prev = y;
            a[k] = x;
            k += x == y;
            i += x <= y;
            j += y <= x;
        }
    } else {
        while (i < n && j < p.n) {
            const uint32_t x = a[i], y = p.e[j].RecordAddr;
            bad |= y < prev;
            prev = y;
            a[k] = x;
            k += x < y;
            i += x <= y;
            j += y <= x;
        }
        while (i < n) a[k++] = a[i++];
    }
    if (bad) disorder = true;
    if (!promised) CheckRest(p, j);
    return k;
}

// The records of two sorted record lists a and b that a has (keep) or lacks of b, in place.
[[gnu::noinline]] size_t FilterRecords(uint32_t* a, size_t n, const uint32_t* b, size_t m, bool keep) {
    size_t i = 0, j = 0, k = 0;
    while (i < n && j < m) {
        const uint32_t x = a[i], y = b[j];
        a[k] = x;
        k += keep ? x == y : x < y;
        i += x <= y;
        j += y <= x;
    }
    if (!keep)
        while (i < n) a[k++] = a[i++];
    return k;
}

// The union of the records a[0..n) and a piece's records into out; the number written.
[[gnu::noinline]] size_t MergePiece(const uint32_t* a, size_t n, Piece p, uint32_t* out) {
    size_t i = 0, j = 0, k = 0;
    uint32_t last = UINT32_MAX, prev = 0, bad = 0;
    bool any = false;
    while (i < n && j < p.n) {
        const uint32_t x = a[i], y = p.e[j].RecordAddr;
        bad |= y < prev;
        prev = y;
        const uint32_t v = x < y ? x : y;
        out[k] = v;
        k += !any || v != last;
        any = true;
        last = v;
        i += x <= y;
        j += y <= x;
    }
    while (i < n) {
        out[k] = a[i];
        k += !any || a[i] != last;
        any = true;
        last = a[i++];
    }
    for (; j < p.n; ++j) {
        const uint32_t y = p.e[j].RecordAddr;
        bad |= y < prev;
        prev = y;
        out[k] = y;
        k += !any || y != last;
        any = true;
        last = y;
    }
    if (bad) disorder = true;
    return k;
}

// The union of two sorted record lists into out.
size_t MergeRecords(const uint32_t* a, size_t n, const uint32_t* b, size_t m, uint32_t* out) {
    size_t i = 0, j = 0, k = 0;
    while (i < n && j < m) {
        const uint32_t x = a[i], y = b[j];
        out[k++] = x < y ? x : y;
        i += x <= y;
        j += y <= x;
    }
    while (i < n) out[k++] = a[i++];
    while (j < m) out[k++] = b[j++];
    return k;
}

// ---- Ranges of many terms, gathered: each term's list is read whole, a chunk at a time by
// each thread, and the records are put into buckets of the thread by range (the pieces of
// hundreds of short lists would each cost a cache miss or two per range).

size_t ranges = 1;
std::vector<std::vector<std::vector<uint32_t>>> buckets;  // [thread][gathered set * ranges + range]

size_t RangeOf(uint32_t a) {
    return static_cast<size_t>(std::upper_bound(bounds.begin(), bounds.end(), uint64_t{a}) - bounds.begin()) - 1;
}

// Postings [from, to) of list l into the thread's buckets.
[[gnu::noinline]] void Gather(const List& l, size_t from, size_t to, unsigned thread) {
    std::vector<std::vector<uint32_t>>& mine = buckets[thread];
    const size_t base = static_cast<size_t>(l.gathered) * ranges;
    size_t r = RangeOf(l.e[from].RecordAddr);
    std::vector<uint32_t>* bucket = &mine[base + r];
    uint32_t prev = l.e[from].RecordAddr + 1;
    for (size_t i = from; i < to; ++i) {
        const uint32_t a = l.e[i].RecordAddr;
        if (a == prev) continue;  // the first entry of a record in a row
        prev = a;
        if (a < bounds[r] || a >= bounds[r + 1]) [[unlikely]] {
            r = RangeOf(a);
            bucket = &mine[base + r];
        }
        bucket->push_back(a);
    }
}

// The gathered records of set s in range r, sorted (a radix sort of their offsets in the
// range, 11 bits a pass), into out.
size_t GatheredRecords(const Set& s, size_t r, uint32_t* out, Work& w) {
    size_t n = 0;
    const size_t at = static_cast<size_t>(s.gathered) * ranges + r;
    for (const auto& mine : buckets) n = static_cast<size_t>(std::copy(mine[at].begin(), mine[at].end(), out + n) - out);
    if (n < 2) return n;
    const uint32_t lo = static_cast<uint32_t>(bounds[r]);
    const auto bits = static_cast<int>(std::bit_width(static_cast<uint64_t>(bounds[r + 1] - bounds[r] - 1)));
    uint32_t* from = out;
    uint32_t* to = w.y.room(n);
    for (int shift = 0; shift < bits; shift += 11) {
        size_t count[2049] = {};
        for (size_t i = 0; i < n; ++i) ++count[((from[i] - lo) >> shift & 2047) + 1];
        for (size_t d = 1; d <= 2048; ++d) count[d] += count[d - 1];
        for (size_t i = 0; i < n; ++i) to[count[(from[i] - lo) >> shift & 2047]++] = from[i];
        std::swap(from, to);
    }
    size_t k = 1;
    out[0] = from[0];
    for (size_t i = 1; i < n; ++i) {
        out[k] = from[i];
        k += from[i] != out[k - 1];
    }
    return k;
}

// The records of a range set of few terms in range r, into out.
size_t RangeRecords(const Set& s, size_t r, uint32_t* out, Work& w) {
    size_t postings = 0;
    for (const size_t li : s.lists) postings += lists[li].cut[r + 1] - lists[li].cut[r];
    // Each term's records, then merged pairwise, between out and a second buffer.
    uint32_t* y = w.y.room(postings);
    std::vector<std::pair<size_t, size_t>> runs;  // start, length in y
    size_t at = 0;
    for (const size_t li : s.lists) {
        const size_t n = Reduce(PieceOf(lists[li], r), y + at);
        if (n) runs.emplace_back(at, n);
        at += n;
    }
    if (runs.empty()) return 0;
    uint32_t* from = y;
    uint32_t* to = out;
    while (runs.size() > 1) {
        std::vector<std::pair<size_t, size_t>> next;
        size_t put = 0;
        for (size_t i = 0; i < runs.size(); i += 2) {
            if (i + 1 == runs.size()) {
                std::copy_n(from + runs[i].first, runs[i].second, to + put);
                next.emplace_back(put, runs[i].second);
                put += runs[i].second;
                break;
            }
            const size_t n = MergeRecords(from + runs[i].first, runs[i].second, from + runs[i + 1].first,
                                          runs[i + 1].second, to + put);
            next.emplace_back(put, n);
            put += n;
        }
        runs = std::move(next);
        std::swap(from, to);
    }
    if (from != out) std::copy_n(from + runs[0].first, runs[0].second, out);
    return runs[0].second;
}

// Whether two entries of one record lie within dist words; a and b are the record's entries
// of the two terms, in order of word position (the closest pair is met by merging them).
bool Near(const Entry* a, size_t na, const Entry* b, size_t nb, int dist) {
    size_t i = 0, j = 0;
    while (i < na && j < nb) {
        const int pa = a[i].WordPos, pb = b[j].WordPos;
        if (pa - pb <= dist && pb - pa <= dist) return true;
        i += pa < pb;
        j += pb <= pa;
    }
    return false;
}

bool InOrder(Piece p) {
    uint32_t bad = 0;
    for (size_t i = 1; i < p.n; ++i) {
        const uint64_t k0 = uint64_t{p.e[i - 1].RecordAddr} << 16 | p.e[i - 1].WordPos;
        const uint64_t k1 = uint64_t{p.e[i].RecordAddr} << 16 | p.e[i].WordPos;
        bad |= k1 < k0;
    }
    return bad == 0;
}

// The end of the entries of record x that start at i: counted sixteen at a time without
// branches (they lie side by side, the list being in order).
size_t GroupEnd(Piece p, size_t i, uint32_t x) {
    constexpr size_t kWidth = 16;
    for (;;) {
        if (i + kWidth > p.n) {
            while (i < p.n && p.e[i].RecordAddr == x) ++i;
            return i;
        }
        size_t same = 0;
        for (size_t t = 0; t < kWidth; ++t) same += p.e[i + t].RecordAddr == x;
        i += same;
        if (same < kWidth) return i;
    }
}

// The records of an adjacency pair in range r, into out: the records both pieces have are
// found without branches on the data, and only those are walked.
[[gnu::noinline]] size_t AdjacentRecords(const Set& s, size_t r, uint32_t* out) {
    const Piece a = PieceOf(lists[s.lists[0]], r), b = PieceOf(lists[s.lists[1]], r);
    if ((!lists[s.lists[0]].promised && !InOrder(a)) || (!lists[s.lists[1]].promised && !InOrder(b))) {
        disorder = true;
        return 0;
    }
    size_t i = 0, j = 0, k = 0;
    while (i < a.n && j < b.n) {
        const uint32_t x = a.e[i].RecordAddr, y = b.e[j].RecordAddr;
        if (x == y) [[unlikely]] {
            const size_t ie = GroupEnd(a, i, x), je = GroupEnd(b, j, x);
            out[k] = x;
            k += Near(a.e + i, ie - i, b.e + j, je - j, s.dist);
            i = ie;
            j = je;
            continue;
        }
        i += x < y;
        j += y < x;
    }
    return k;
}

// The records of set s in range r, into out.
size_t SetRecords(const Set& s, size_t r, uint32_t* out, Work& w) {
    if (s.kind == 'A') return AdjacentRecords(s, r, out);
    if (s.lists.size() == 1) return Reduce(PieceOf(lists[s.lists[0]], r), out);
    if (s.gathered >= 0) return GatheredRecords(s, r, out, w);
    return RangeRecords(s, r, out, w);
}

size_t PiecePostings(const Set& s, size_t r) {
    size_t n = 0;
    if (s.gathered >= 0) {
        for (const auto& mine : buckets) n += mine[static_cast<size_t>(s.gathered) * ranges + r].size();
        return n;
    }
    for (const size_t li : s.lists) n += lists[li].cut[r + 1] - lists[li].cut[r];
    return n;
}

// Whether the skip file promises every list of s in order (else every piece is read, to
// check it).
bool AllPromised(const Set& s) {
    return std::all_of(s.lists.begin(), s.lists.end(), [](size_t li) { return lists[li].promised; });
}

// The query's count of records in range r.
[[gnu::noinline]] size_t CountRange(size_t r, Work& w) {
    size_t room = 1;
    for (const Set& s : sets) room += PiecePostings(s, r);
    uint32_t* a = w.a.room(room);
    uint32_t* b = w.b.room(room);
    size_t n = SetRecords(sets[0], r, a, w);
    for (size_t i = 1; i < sets.size(); ++i) {
        const Set& s = sets[i];
        if (s.logic != 1 && s.logic != 2 && s.logic != 3) continue;  // no operator: nothing combined
        if (s.logic == 1 && n == 0 && AllPromised(s)) continue;  // nothing left to keep
        const bool one_list = s.kind == 'P' && s.lists.size() == 1;
        if (s.logic == 2) {
            if (one_list) {
                n = MergePiece(a, n, PieceOf(lists[s.lists[0]], r), b);
            } else {
                uint32_t* x = w.x.room(room);
                n = MergeRecords(a, n, x, SetRecords(s, r, x, w), b);
            }
            std::swap(a, b);
        } else if (one_list) {
            const List& l = lists[s.lists[0]];
            n = Filter(a, n, PieceOf(l, r), l, s.logic == 1);
        } else if (n != 0 || !AllPromised(s)) {
            uint32_t* x = w.x.room(room);
            n = FilterRecords(a, n, x, SetRecords(s, r, x, w), s.logic == 1);
        }
    }
    return n;
}

// The cuts of list l at every range bound, each found by galloping on from the cut before,
// so that the search touches only the piece between them (which is read anyway).
[[gnu::noinline]] void FindCuts(List& l) {
    l.cut.assign(ranges + 1, 0);
    l.cut[ranges] = l.n;
    size_t from = 0;
    for (size_t r = 1; r < ranges; ++r) {
        const uint64_t x = bounds[r];
        size_t lo = from, hi = from, step = 1;
        while (hi < l.n && l.e[hi].RecordAddr < x) {
            lo = hi + 1;
            hi += step;
            step *= 2;
        }
        hi = std::min(hi, l.n);
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (l.e[mid].RecordAddr < x) lo = mid + 1;
            else hi = mid;
        }
        l.cut[r] = from = lo;
    }
}

// ---- The same query by sorting, on one thread: for lists out of order.

std::vector<Entry> Sorted(const List& l) {
    std::vector<Entry> v(l.e, l.e + l.n);
    std::sort(v.begin(), v.end(), [](const Entry& x, const Entry& y) {
        return x.RecordAddr != y.RecordAddr ? x.RecordAddr < y.RecordAddr : x.WordPos < y.WordPos;
    });
    return v;
}

std::vector<uint32_t> SortedSetRecords(const Set& s) {
    std::vector<uint32_t> r;
    if (s.kind == 'A') {
        const auto a = Sorted(lists[s.lists[0]]), b = Sorted(lists[s.lists[1]]);
        size_t i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            const uint32_t x = a[i].RecordAddr, y = b[j].RecordAddr;
            if (x != y) {
                i += x < y;
                j += y < x;
                continue;
            }
            size_t ie = i, je = j;
            while (ie < a.size() && a[ie].RecordAddr == x) ++ie;
            while (je < b.size() && b[je].RecordAddr == x) ++je;
            if (Near(a.data() + i, ie - i, b.data() + j, je - j, s.dist)) r.push_back(x);
            i = ie;
            j = je;
        }
        return r;
    }
    for (const size_t li : s.lists)
        for (size_t i = 0; i < lists[li].n; ++i) r.push_back(lists[li].e[i].RecordAddr);
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

size_t CountBySorting() {
    std::vector<uint32_t> result = SortedSetRecords(sets[0]), next;
    for (size_t i = 1; i < sets.size(); ++i) {
        const Set& s = sets[i];
        if (s.logic < 1 || s.logic > 3) continue;
        const auto set = SortedSetRecords(s);
        next.clear();
        if (s.logic == 1) std::set_intersection(result.begin(), result.end(), set.begin(), set.end(), std::back_inserter(next));
        if (s.logic == 2) std::set_union(result.begin(), result.end(), set.begin(), set.end(), std::back_inserter(next));
        if (s.logic == 3) std::set_difference(result.begin(), result.end(), set.begin(), set.end(), std::back_inserter(next));
        result.swap(next);
    }
    return result.size();
}

// ---- Input

[[noreturn]] void Fail(const std::string& why) {
    std::cerr << "search_lower: " << why << "\n";
    std::exit(1);
}

size_t AddList(const char* base, size_t size, long long offset, long long count) {
    if (offset < 0 || count < 0 || static_cast<unsigned long long>(offset) + static_cast<unsigned long long>(count) * 8 > size)
        Fail("a list lies outside the posting file");
    List l;
    l.e = reinterpret_cast<const Entry*>(base + offset);
    l.n = static_cast<size_t>(count);
    lists.push_back(std::move(l));
    return lists.size() - 1;
}

void ReadQuery(const char* path, const char* base, size_t size) {
    std::ifstream q(path);
    if (!q) Fail(std::string("cannot read ") + path);
    for (std::string text; std::getline(q, text);) {
        if (text.empty()) continue;
        std::istringstream in(text);
        Set s;
        long long off = 0, count = 0, off2 = 0, count2 = 0;
        if (!(in >> s.logic >> s.kind)) Fail("a query line without logic and kind");
        if (s.kind == 'P') {
            if (!(in >> off >> count)) Fail("a P line without offset and count");
            s.lists.push_back(AddList(base, size, off, count));
        } else if (s.kind == 'R') {
            long long k = 0;
            if (!(in >> k) || k < 1) Fail("an R line without its terms");
            for (long long t = 0; t < k; ++t) {
                if (!(in >> off >> count)) Fail("an R line with fewer terms than it says");
                s.lists.push_back(AddList(base, size, off, count));
            }
        } else if (s.kind == 'A') {
            if (!(in >> off >> count >> off2 >> count2 >> s.dist)) Fail("an A line without its two terms");
            s.lists.push_back(AddList(base, size, off, count));
            s.lists.push_back(AddList(base, size, off2, count2));
        } else {
            Fail("a query line of unknown kind");
        }
        for (const size_t li : s.lists) s.postings += lists[li].n;
        sets.push_back(std::move(s));
    }
    if (sets.empty()) Fail("an empty query");
    // An AND of two terms starts from the shorter, so that the longer can be searched.
    if (sets.size() >= 2 && sets[1].logic == 1 && sets[0].kind == 'P' && sets[1].kind == 'P' &&
        sets[1].postings < sets[0].postings) {
        std::swap(sets[0], sets[1]);
        std::swap(sets[0].logic, sets[1].logic);
    }
}

// About how many postings the query reads: a list searched beside a far shorter result is
// hardly read.
size_t QueryWork() {
    size_t work = 0, result = 0;
    for (size_t k = 0; k < sets.size(); ++k) {
        const Set& s = sets[k];
        if (k == 0) {
            work = result = s.postings;
        } else if (s.logic == 1 || s.logic == 3) {
            const bool searched = s.kind == 'P' && AllPromised(s) && s.postings > kSearchRatio * result;
            work += searched ? result : s.postings;
            if (s.logic == 1) result = std::min(result, s.postings);
        } else if (s.logic == 2) {
            work += s.postings;
            result += s.postings;
        }
    }
    return work;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: search_lower POSTING_FILE QUERY.low\n";
        return 2;
    }
    // Freed blocks kept for the next use, not given back to the system and faulted in again.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const int fd = open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) Fail(std::string("cannot open ") + argv[1]);
    const size_t size = static_cast<size_t>(st.st_size);
    void* m = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
    if (m == MAP_FAILED) Fail("cannot map the posting file");
    const char* base = static_cast<const char*>(m);
    posting_fd = fd;
    ReadQuery(argv[2], base, size);
    {
        // Lists the skip file promises in order may be searched.
        const int sfd = open(dk::fmt::SkipFileName(argv[1]).c_str(), O_RDONLY);
        struct stat sst {};
        if (sfd >= 0 && fstat(sfd, &sst) == 0 && sst.st_size > 0) {
            void* sm = mmap(nullptr, static_cast<size_t>(sst.st_size), PROT_READ, MAP_PRIVATE, sfd, 0);
            if (sm != MAP_FAILED) {
                const auto skips = dk::fmt::SkipFile::Parse(
                    {static_cast<const uint8_t*>(sm), static_cast<size_t>(sst.st_size)}, size);
                if (skips)
                    for (List& l : lists)
                        if (auto sk = skips->find(static_cast<uint64_t>(reinterpret_cast<const char*>(l.e) - base),
                                                  static_cast<uint32_t>(l.n))) {
                            l.promised = true;
                            l.skip = *sk;
                        }
            }
        }
        if (sfd >= 0) close(sfd);
    }

    // Ranges at quantiles of the longest list.
    size_t longest = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].n > lists[longest].n) longest = i;
    }
    ranges = std::clamp<size_t>(std::min(QueryWork() / kRangePostings, lists[longest].n), 1, kMaxRanges);
    bounds.assign(ranges + 1, 0);
    bounds[ranges] = uint64_t{1} << 32;
    for (size_t r = 1; r < ranges; ++r) bounds[r] = lists[longest].e[r * lists[longest].n / ranges].RecordAddr;
    std::sort(bounds.begin() + 1, bounds.end() - 1);  // in order whatever the list's order

    const unsigned threads = static_cast<unsigned>(
        std::min<size_t>({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()), ranges}));
    // The lists to cut, and the chunks of the gathered sets' lists.
    int gathers = 0;
    for (Set& s : sets)
        if (s.kind == 'R' && s.lists.size() > kGatherTerms) {
            s.gathered = gathers++;
            for (const size_t li : s.lists) lists[li].gathered = s.gathered;
        }
    std::vector<size_t> to_cut;
    std::vector<std::pair<size_t, size_t>> chunks;  // list, first posting
    for (size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].gathered < 0) to_cut.push_back(i);
        else
            for (size_t at = 0; at < lists[i].n; at += kGatherChunk) chunks.emplace_back(i, at);
    }
    buckets.assign(threads, std::vector<std::vector<uint32_t>>(static_cast<size_t>(gathers) * ranges));
    for (const Set& s : sets)
        if (s.gathered >= 0)
            for (auto& mine : buckets)
                for (size_t r = 0; r < ranges; ++r)
                    mine[static_cast<size_t>(s.gathered) * ranges + r].reserve(2 * s.postings / (ranges * threads) + 16);
    std::atomic<size_t> next_item{0}, next_range{0}, count{0};
    std::barrier cuts_found(static_cast<std::ptrdiff_t>(threads));
    const auto work = [&](unsigned thread) {
        for (size_t i; (i = next_item++) < to_cut.size() + chunks.size();) {
            if (i < to_cut.size()) {
                FindCuts(lists[to_cut[i]]);
            } else {
                const auto [li, at] = chunks[i - to_cut.size()];
                Gather(lists[li], at, std::min(lists[li].n, at + kGatherChunk), thread);
            }
        }
        cuts_found.arrive_and_wait();
        Work w;
        size_t mine = 0;
        for (size_t r; (r = next_range++) < ranges;) mine += CountRange(r, w);
        count += mine;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (std::thread& t : pool) t.join();
    size_t result = count;
    if (disorder) {
        std::cerr << "search_lower: a list is out of order; counted by sorting\n";
        result = CountBySorting();
    }
    std::printf("%zu\n", result);
    return 0;
}

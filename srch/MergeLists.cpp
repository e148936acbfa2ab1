// The merges of two lists ascending by record with one entry per record: AND keeps the
// second list's entry of each record in both, NOT the first list's records that the second
// lacks, OR the records of either (the second's entry on a record in both). One side much
// shorter is galloped through; lists of about the same length are cut by record into parts
// merged on several threads at once.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "srch/srch_internal.h"

namespace dk::srch {

namespace {

using Entries = std::span<const HitEntry>;

constexpr size_t kGallopRatio = 16;

// The first position at or after `from` whose record is not below addr (galloping).
size_t Gallop(Entries l, size_t from, uint32_t addr) {
    size_t step = 1, lo = from, hi = from;
    while (hi < l.size() && l[hi].RecordAddr < addr) {
        lo = hi + 1;
        hi += step;
        step *= 2;
    }
    hi = std::min(hi, l.size());
    return lo + FirstAtOrAbove(l.subspan(lo, hi - lo), addr);
}

}  // namespace

size_t AndInto(Entries result, Entries set, HitEntry* o) {
    size_t i = 0, j = 0, k = 0;
    if (result.size() > kGallopRatio * set.size()) {
        for (; j < set.size() && i < result.size(); ++j) {
            i = Gallop(result, i, set[j].RecordAddr);
            if (i < result.size() && result[i].RecordAddr == set[j].RecordAddr) o[k++] = set[j];
        }
    } else if (set.size() > kGallopRatio * result.size()) {
        for (; i < result.size() && j < set.size(); ++i) {
            j = Gallop(set, j, result[i].RecordAddr);
            if (j < set.size() && set[j].RecordAddr == result[i].RecordAddr) o[k++] = set[j];
        }
    } else {
        while (i < result.size() && j < set.size()) {  // without branches on the data
            const uint32_t a = result[i].RecordAddr, b = set[j].RecordAddr;
            o[k] = set[j];
            k += a == b;
            i += a <= b;
            j += b <= a;
        }
    }
    return k;
}

namespace {
// Copies n entries to a place not after theirs (the merges may write over what they read).
void MoveEntries(HitEntry* to, const HitEntry* from, size_t n) {
    if (n > 0) std::memmove(to, from, n * sizeof(HitEntry));
}
}  // namespace

size_t NotInto(Entries result, Entries set, HitEntry* o) {
    size_t k = 0, i = 0, j = 0;
    if (result.size() > kGallopRatio * set.size()) {  // copy the stretches between the set's records
        for (; j < set.size() && i < result.size(); ++j) {
            const size_t at = Gallop(result, i, set[j].RecordAddr);
            MoveEntries(o + k, result.data() + i, at - i);
            k += at - i;
            i = at;
            if (i < result.size() && result[i].RecordAddr == set[j].RecordAddr) ++i;
        }
    } else if (set.size() > kGallopRatio * result.size()) {
        for (; i < result.size(); ++i) {
            j = Gallop(set, j, result[i].RecordAddr);
            if (j == set.size() || set[j].RecordAddr != result[i].RecordAddr) o[k++] = result[i];
        }
    } else {
        while (i < result.size() && j < set.size()) {
            const uint32_t a = result[i].RecordAddr, b = set[j].RecordAddr;
            o[k] = result[i];
            k += a < b;
            i += a <= b;
            j += b <= a;
        }
    }
    MoveEntries(o + k, result.data() + i, result.size() - i);
    return k + result.size() - i;
}

size_t OrInto(Entries a, Entries b, HitEntry* o) {
    size_t i = 0, j = 0, k = 0;
    while (i < a.size() && j < b.size()) {  // without branches on the data
        const uint32_t x = a[i].RecordAddr, y = b[j].RecordAddr;
        o[k++] = y <= x ? b[j] : a[i];
        i += x <= y;
        j += y <= x;
    }
    CopyEntries(o + k, a.data() + i, a.size() - i);
    k += a.size() - i;
    CopyEntries(o + k, b.data() + j, b.size() - j);
    return k + b.size() - j;
}

namespace {

using Kernel = size_t (*)(Entries, Entries, HitEntry*);

// Room the kernel's output may need for inputs of these sizes.
size_t Room(Merge m, size_t a, size_t b) {
    switch (m) {
        case Merge::And: return std::min(a, b);
        case Merge::Not: return a;
        case Merge::Or: break;
    }
    return a + b;
}

Kernel KernelOf(Merge m) {
    switch (m) {
        case Merge::And: return AndInto;
        case Merge::Not: return NotInto;
        case Merge::Or: break;
    }
    return OrInto;
}

// Cuts every list at the records of `by` at even steps into parts: cut[l][p] is where
// part p begins in list l (and cut[l][parts] its end); the records of a part lie below
// those of the next in all the lists.
std::vector<std::vector<size_t>> CutByRecord(std::span<const Entries> lists, Entries by, size_t parts) {
    std::vector<std::vector<size_t>> cut(lists.size(), std::vector<size_t>{0});
    for (size_t l = 0; l < lists.size(); ++l) {
        for (size_t p = 1; p < parts; ++p)
            cut[l].push_back(std::max(cut[l].back(), FirstAtOrAbove(lists[l], by[p * by.size() / parts].RecordAddr)));
        cut[l].push_back(lists[l].size());
    }
    return cut;
}

Entries PieceOf(Entries list, const std::vector<size_t>& cut, size_t p) {
    return list.subspan(cut[p], cut[p + 1] - cut[p]);
}

}  // namespace

HitList MergeLists(Merge m, const HitList& a_list, const HitList& b_list) {
    const Entries a(a_list.data(), a_list.size()), b(b_list.data(), b_list.size());
    const size_t larger = std::max(a.size(), b.size());
    const size_t smaller = std::min(a.size(), b.size());
    size_t parts = std::min<size_t>(SearchThreads(), larger / MergePart());
    if (smaller * kGallopRatio < larger) parts = 1;  // galloping is quick enough alone
    HitList out;
    if (parts < 2) {
        CheckMemory(Room(m, a.size(), b.size()) * sizeof(HitEntry));
        out.reserve(Room(m, a.size(), b.size()));
        out.set_size(KernelOf(m)(a, b, out.data()));
        return out;
    }
    // Cut at the records of the larger list; each part merged on a thread of its own.
    const Entries both[] = {a, b};
    const auto cut = CutByRecord(both, a.size() >= b.size() ? a : b, parts);
    std::vector<std::unique_ptr<HitEntry[]>> bufs(parts);
    std::vector<size_t> sizes(parts, 0);
    RunParallel(parts, [&](size_t p, const std::atomic<bool>&) {
        const Entries pa = PieceOf(a, cut[0], p), pb = PieceOf(b, cut[1], p);
        CheckMemory(Room(m, pa.size(), pb.size()) * sizeof(HitEntry));  // at most what the merge writes
        bufs[p] = std::make_unique_for_overwrite<HitEntry[]>(std::max<size_t>(1, Room(m, pa.size(), pb.size())));
        sizes[p] = KernelOf(m)(pa, pb, bufs[p].get());
    });
    JoinParts(PiecesOf(bufs, sizes), out);
    return out;
}

namespace {

// Entries owned by one thread's merge.
struct Run {
    std::unique_ptr<HitEntry[]> own;
    Entries view;
};

// The records of all the lists' pieces, the later list winning on a record in several:
// neighbours merged pairwise until one is left.
Run OrPieces(std::vector<Entries> pieces) {
    std::vector<Run> runs;
    for (const Entries& e : pieces) runs.push_back({nullptr, e});
    while (runs.size() > 1) {
        std::vector<Run> next;
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            Run r;
            CheckMemory((runs[i].view.size() + runs[i + 1].view.size()) * sizeof(HitEntry));
            r.own = std::make_unique_for_overwrite<HitEntry[]>(std::max<size_t>(1, runs[i].view.size() + runs[i + 1].view.size()));
            r.view = Entries(r.own.get(), OrInto(runs[i].view, runs[i + 1].view, r.own.get()));
            next.push_back(std::move(r));
        }
        if (runs.size() % 2 == 1) next.push_back(std::move(runs.back()));
        runs = std::move(next);
    }
    return std::move(runs.front());
}

}  // namespace

HitList OrLists(std::vector<HitList>& lists) {
    size_t total = 0, longest = 0;
    for (size_t l = 0; l < lists.size(); ++l) {
        total += lists[l].size();
        if (lists[l].size() > lists[longest].size()) longest = l;
    }
    const size_t parts = std::min<size_t>(SearchThreads(), total / MergePart());
    if (lists.size() == 1) return std::move(lists.front());
    // Cut at the records of the longest list; each part merged on a thread of its own.
    const size_t n = std::max<size_t>(parts, 1);
    std::vector<Entries> all;
    for (const HitList& l : lists) all.emplace_back(l.data(), l.size());
    const auto cut = CutByRecord(all, all[longest], n);
    std::vector<Run> merged(n);
    RunParallel(n, [&](size_t p, const std::atomic<bool>&) {
        std::vector<Entries> pieces;
        for (size_t l = 0; l < all.size(); ++l) pieces.push_back(PieceOf(all[l], cut[l], p));
        merged[p] = OrPieces(std::move(pieces));
    });
    std::vector<Entries> views;
    for (const Run& r : merged) views.push_back(r.view);
    for (HitList& l : lists) l.clear();  // the merged runs are of their own (two lists or more)
    HitList out;
    JoinParts(views, out);
    return out;
}

void JoinParts(std::span<const std::span<const HitEntry>> pieces, HitList& list) {
    std::vector<size_t> at(pieces.size(), 0);
    size_t total = list.size();
    for (size_t p = 0; p < pieces.size(); ++p) {
        at[p] = total;
        total += pieces[p].size();
    }
    CheckMemory((total - list.size()) * sizeof(HitEntry));  // the pieces' copies, before they are made
    list.reserve(total);
    HitEntry* base = list.data();
    RunParallel(pieces.size(), [&](size_t p, const std::atomic<bool>&) {
        CopyEntries(base + at[p], pieces[p].data(), pieces[p].size());
    });
    list.set_size(total);
}

std::vector<std::span<const HitEntry>> PiecesOf(const std::vector<std::unique_ptr<HitEntry[]>>& bufs,
                                                const std::vector<size_t>& n) {
    std::vector<std::span<const HitEntry>> pieces;
    for (size_t p = 0; p < bufs.size(); ++p) pieces.emplace_back(bufs[p].get(), n[p]);
    return pieces;
}

}  // namespace dk::srch

// In-memory sort of one block of hit entries.
//
// Posting lists are stored in record order, and a range of terms is a concatenation of
// such lists, so most blocks are a few ordered stretches. Those are found in one pass and
// merged pairwise (O(n log r) for r stretches, O(n) for a block already in order); a block
// with many stretches goes to std::sort, whose introsort stays O(n log n) on any input
// (a last-element pivot would be quadratic on ordered input).
#include <algorithm>
#include <cstring>
#include <vector>

#include "sorthits/sorthits.h"

namespace dk {

namespace {

// Merges two ordered stretches into out without branches on the data (the choice of
// the next entry is unpredictable when the stretches interleave).
HitEntry* MergeTwo(const HitEntry* a, const HitEntry* a_end, const HitEntry* b, const HitEntry* b_end,
                   HitEntry* out) {
    if (a != a_end && b != b_end) {
        uint64_t ka = SortKey(*a), kb = SortKey(*b);
        for (;;) {
            const bool take_b = kb < ka;
            *out++ = take_b ? *b : *a;
            a += !take_b;
            b += take_b;
            if (a == a_end || b == b_end) break;
            ka = SortKey(*a);
            kb = SortKey(*b);
        }
    }
    std::memcpy(out, a, static_cast<size_t>(a_end - a) * sizeof(HitEntry));
    out += a_end - a;
    std::memcpy(out, b, static_cast<size_t>(b_end - b) * sizeof(HitEntry));
    return out + (b_end - b);
}

// Merges neighbouring ordered stretches, bounds[i]..bounds[i+1], until one remains.
void MergeStretches(std::span<HitEntry> entries, std::span<HitEntry> scratch,
                    std::vector<size_t> bounds) {
    HitEntry* src = entries.data();
    HitEntry* dst = scratch.data();
    std::vector<size_t> next;
    while (bounds.size() > 2) {
        next.clear();
        size_t i = 0;
        for (; i + 2 < bounds.size(); i += 2) {
            MergeTwo(src + bounds[i], src + bounds[i + 1], src + bounds[i + 1], src + bounds[i + 2],
                     dst + bounds[i]);
            next.push_back(bounds[i]);
        }
        if (i + 1 < bounds.size()) {  // an odd stretch left over moves across unchanged
            std::memcpy(dst + bounds[i], src + bounds[i],
                        (bounds[i + 1] - bounds[i]) * sizeof(HitEntry));
            next.push_back(bounds[i]);
        }
        next.push_back(bounds.back());
        bounds.swap(next);
        std::swap(src, dst);
    }
    if (src != entries.data()) std::memcpy(entries.data(), src, entries.size_bytes());
}

}  // namespace

void QWIKSORT(std::span<HitEntry> entries, std::span<HitEntry> scratch) {
    const size_t n = entries.size();
    if (n < 2) return;
    const size_t max_stretches = std::max<size_t>(n / 16, 2);
    std::vector<size_t> bounds{0};
    uint64_t prev = SortKey(entries[0]);
    for (size_t i = 1; i < n; ++i) {
        const uint64_t k = SortKey(entries[i]);
        if (k < prev) {
            bounds.push_back(i);
            if (bounds.size() > max_stretches) {
                std::sort(entries.begin(), entries.end(), SortsBefore);
                return;
            }
        }
        prev = k;
    }
    if (bounds.size() == 1) return;  // already in order
    bounds.push_back(n);
    std::vector<HitEntry> own;
    if (scratch.size() < n) {
        own.resize(n);
        scratch = own;
    }
    MergeStretches(entries, scratch.first(n), std::move(bounds));
}

}  // namespace dk

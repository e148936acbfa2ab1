// A list that is not in record order, sorted by record (a radix sort) and reduced to the
// first entry of each record in sorted order. A long list that is a few ordered stretches
// (a range of terms) is cut by record into as many parts as there are threads: each part
// takes its piece of every stretch, sorts and reduces them on its own thread, and the parts
// are put side by side.
#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "srch/srch_internal.h"

namespace dk::srch {

namespace {

constexpr size_t kSamplesPerPart = 64;

// Sorts entries by record (a radix sort of the record addresses, as few passes of at most
// 13 bits as the addresses' spread needs) and keeps of each record its entry of least sort
// key, in place; the number kept. scratch holds n entries.
size_t SortByRecordKeepingFirsts(HitEntry* e, size_t n, HitEntry* scratch) {
    if (n == 0) return 0;
    uint32_t lo = UINT32_MAX, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        lo = std::min(lo, e[i].RecordAddr);
        hi = std::max(hi, e[i].RecordAddr);
    }
    const uint32_t spread = hi - lo;
    // As few passes as the spread allows, of at most kMaxBits each, the bits shared evenly.
    constexpr unsigned kMaxBits = 13;
    const auto spread_bits = static_cast<unsigned>(std::bit_width(spread));
    const unsigned passes = (spread_bits + kMaxBits - 1) / kMaxBits;
    const unsigned bits = passes == 0 ? 0 : (spread_bits + passes - 1) / passes;
    const size_t buckets = size_t{1} << bits;
    std::vector<size_t> at(buckets);
    HitEntry* src = e;
    HitEntry* dst = scratch;
    for (unsigned pass = 0, shift = 0; pass < passes; ++pass, shift += bits) {
        std::fill(at.begin(), at.end(), 0);
        for (size_t i = 0; i < n; ++i) ++at[((src[i].RecordAddr - lo) >> shift) & (buckets - 1)];
        size_t sum = 0;
        for (size_t& c : at) sum += std::exchange(c, sum);
        for (size_t i = 0; i < n; ++i) dst[at[((src[i].RecordAddr - lo) >> shift) & (buckets - 1)]++] = src[i];
        std::swap(src, dst);
    }
    if (src != e) std::memcpy(e, src, n * sizeof(HitEntry));
    size_t k = 0;
    for (size_t i = 0; i < n;) {
        HitEntry best = e[i];
        size_t j = i + 1;
        for (; j < n && e[j].RecordAddr == e[i].RecordAddr; ++j)
            if (SortKey(e[j]) < SortKey(best)) best = e[j];
        e[k++] = best;
        i = j;
    }
    return k;
}

size_t SortHere(const HitEntry* in, size_t n, HitEntry* out, const std::function<void()>& done_with_in) {
    std::memcpy(out, in, n * sizeof(HitEntry));
    if (done_with_in) done_with_in();
    CheckMemory(n * sizeof(HitEntry));
    const auto scratch = std::make_unique_for_overwrite<HitEntry[]>(std::max<size_t>(1, n));
    return SortByRecordKeepingFirsts(out, n, scratch.get());
}

// Where each ordered stretch begins (and n at the end), found in parts on several threads;
// nothing when there are too many for merging to pay.
std::vector<size_t> Stretches(const HitEntry* in, size_t n, size_t parts) {
    const size_t most = n / 16;
    std::vector<std::vector<size_t>> found(parts);
    std::atomic<size_t> seen{0};
    RunParallel(parts, [&](size_t p, const std::atomic<bool>&) {
        const size_t from = std::max<size_t>(1, p * n / parts), to = (p + 1) * n / parts;
        for (size_t i = from; i < to; ++i) {
            if (SortKey(in[i]) < SortKey(in[i - 1])) {
                found[p].push_back(i);
                if (seen.fetch_add(1, std::memory_order_relaxed) >= most) return;
            }
        }
    });
    if (seen.load() >= most) return {};
    std::vector<size_t> bounds{0};
    for (const auto& f : found) bounds.insert(bounds.end(), f.begin(), f.end());
    bounds.push_back(n);
    return bounds;
}

// Record addresses that cut the entries into parts of about equal size.
std::vector<uint32_t> Splitters(const HitEntry* in, size_t n, size_t parts) {
    std::vector<uint32_t> sample;
    const size_t want = parts * kSamplesPerPart;
    for (size_t i = 0; i < want; ++i) sample.push_back(in[i * n / want].RecordAddr);
    std::sort(sample.begin(), sample.end());
    std::vector<uint32_t> cuts;
    for (size_t p = 1; p < parts; ++p) cuts.push_back(sample[p * sample.size() / parts]);
    return cuts;
}

}  // namespace

size_t SortKeepingFirsts(const HitEntry* in, size_t n, HitEntry* out, const std::function<void()>& done_with_in) {
    const size_t parts = std::min<size_t>(SearchThreads(), n / MergePart());
    if (parts < 2) return SortHere(in, n, out, done_with_in);
    const std::vector<size_t> bounds = Stretches(in, n, parts);
    if (bounds.empty()) return SortHere(in, n, out, done_with_in);
    const std::vector<uint32_t> cuts = Splitters(in, n, parts);
    // piece[s][p]: where part p begins in stretch s (every record of a part is below the
    // next part's first).
    const size_t stretches = bounds.size() - 1;
    std::vector<std::vector<size_t>> piece(stretches, std::vector<size_t>(parts + 1));
    std::vector<size_t> at(parts + 1, 0);
    for (size_t s = 0; s < stretches; ++s) {
        const HitEntry* from = in + bounds[s];
        const HitEntry* to = in + bounds[s + 1];
        piece[s][0] = 0;
        const std::span<const HitEntry> stretch(from, static_cast<size_t>(to - from));
        for (size_t p = 1; p < parts; ++p) piece[s][p] = FirstAtOrAbove(stretch, cuts[p - 1]);
        piece[s][parts] = bounds[s + 1] - bounds[s];
        for (size_t p = 0; p < parts; ++p) at[p + 1] += piece[s][p + 1] - piece[s][p];
    }
    for (size_t p = 0; p < parts; ++p) at[p + 1] += at[p];
    // Each part gathers its pieces in its place of out (the input is then given up, so that
    // it and the parts' scratch are never held together) and sorts them there; its result
    // is kept in its scratch, then copied into place side by side, again on as many threads.
    RunParallel(parts, [&](size_t p, const std::atomic<bool>&) {
        HitEntry* dst = out + at[p];
        for (size_t s = 0; s < stretches; ++s) {
            const size_t len = piece[s][p + 1] - piece[s][p];
            CopyEntries(dst, in + bounds[s] + piece[s][p], len);
            dst += len;
        }
    });
    if (done_with_in) done_with_in();
    std::vector<size_t> kept(parts, 0);
    std::vector<std::unique_ptr<HitEntry[]>> scratch(parts);
    RunParallel(parts, [&](size_t p, const std::atomic<bool>&) {
        HitEntry* const mine = out + at[p];
        const size_t len = at[p + 1] - at[p];
        CheckMemory(len * sizeof(HitEntry));
        scratch[p] = std::make_unique_for_overwrite<HitEntry[]>(std::max<size_t>(1, len));
        kept[p] = SortByRecordKeepingFirsts(mine, len, scratch[p].get());
        CopyEntries(scratch[p].get(), mine, kept[p]);
    });
    std::vector<size_t> place(parts + 1, 0);
    for (size_t p = 0; p < parts; ++p) place[p + 1] = place[p] + kept[p];
    RunParallel(parts, [&](size_t p, const std::atomic<bool>&) { CopyEntries(out + place[p], scratch[p].get(), kept[p]); });
    return place[parts];
}

}  // namespace dk::srch

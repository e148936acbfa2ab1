// The reduction of a chunk of postings as it is read: of each stretch of entries of one
// record its first, found in one pass without branches on the data (four entries at a time
// in 256-bit registers where the processor has AVX2, chosen as the program runs).
#include <array>
#include <cstdint>

#include "srch/srch_internal.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace dk::srch {

namespace {

// The kept entries' records checked against the record file: of entries in sorted order,
// none can pass its end when the last record starts a longest record before it.
bool KeptInsideRecordFile(const HitEntry* kept, size_t k, bool ordered, uint64_t size) {
    if (k == 0) return true;
    constexpr uint64_t kLongestRecord = UINT16_MAX;
    if (ordered && uint64_t{kept[k - 1].RecordAddr} + kLongestRecord <= size) return true;
    uint32_t outside = 0;
    for (size_t i = 0; i < k; ++i) outside |= OutsideRecords(kept[i], size);
    return outside == 0;
}

// The reduction of one entry after another, a state carried from entry to entry.
struct ReduceState {
    uint64_t before;     // the key of the entry before
    uint32_t prev_addr;  // its record
    uint32_t descents = 0;
    size_t k = 0;
    void step(const HitEntry& e, HitEntry* out) {
        const uint64_t key = SortKey(e);
        const auto descent = static_cast<uint32_t>(key < before);
        descents |= descent;
        out[k] = e;
        k += static_cast<uint32_t>(e.RecordAddr != prev_addr) | descent;  // a new record, or a new ordered stretch
        before = key;
        prev_addr = e.RecordAddr;
    }
};

// Entries i..n of in, one after another.
void ReduceEntries(const HitEntry* in, size_t i, size_t n, HitEntry* out, ReduceState& st) {
    for (; i < n; ++i) st.step(in[i], out);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define DK_REDUCE_AVX2 1
// For each mask of the entries kept of four (bit j: entry j), the 32-bit lanes that move
// them to the front.
struct CompressTable {
    alignas(32) uint32_t lanes[16][8];
};
constexpr CompressTable MakeCompressTable() {
    CompressTable t{};
    for (uint32_t m = 0; m < 16; ++m) {
        uint32_t to = 0;
        for (uint32_t j = 0; j < 4; ++j) {
            if ((m >> j & 1) == 0) continue;
            t.lanes[m][2 * to] = 2 * j;
            t.lanes[m][2 * to + 1] = 2 * j + 1;
            ++to;
        }
    }
    return t;
}
constexpr CompressTable kCompress = MakeCompressTable();

// Four entries at a time: each entry's key and record against those of the entry before
// it (one load a place back), the kept ones moved to the front and stored together.
__attribute__((target("avx2,popcnt"))) void ReduceEntriesAvx2(const HitEntry* in, size_t i, size_t n,
                                                                HitEntry* out, ReduceState& st) {
    // The bytes of each entry as its key (record, word position, record length) read as a
    // signed number, so that the signed compare orders keys as unsigned.
    const __m256i to_key = _mm256_setr_epi8(6, 7, 4, 5, 0, 1, 2, 3, 14, 15, 12, 13, 8, 9, 10, 11,  //
                                            6, 7, 4, 5, 0, 1, 2, 3, 14, 15, 12, 13, 8, 9, 10, 11);
    const __m256i sign = _mm256_set1_epi64x(INT64_MIN);
    __m256i descents = _mm256_setzero_si256();
    size_t k = st.k;
    for (; i + 4 <= n; i += 4) {
        const __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i - 1));
        const __m256i kc = _mm256_xor_si256(_mm256_shuffle_epi8(cur, to_key), sign);
        const __m256i kp = _mm256_xor_si256(_mm256_shuffle_epi8(prev, to_key), sign);
        const __m256i down = _mm256_cmpgt_epi64(kp, kc);
        descents = _mm256_or_si256(descents, down);
        // The record's lane of each entry equal to the one before, moved to the sign bit.
        const __m256i same = _mm256_slli_epi64(_mm256_cmpeq_epi32(cur, prev), 32);
        const auto keep = static_cast<uint32_t>(
            (~_mm256_movemask_pd(_mm256_castsi256_pd(same)) | _mm256_movemask_pd(_mm256_castsi256_pd(down))) & 0xF);
        const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompress.lanes[keep]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permutevar8x32_epi32(cur, lanes));
        k += static_cast<size_t>(__builtin_popcount(keep));
    }
    st.k = k;
    st.descents |= static_cast<uint32_t>(!_mm256_testz_si256(descents, descents));
    st.before = SortKey(in[i - 1]);  // i > 0: the first entry went one by one
    st.prev_addr = in[i - 1].RecordAddr;
    ReduceEntries(in, i, n, out, st);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return has;
}
#endif

}  // namespace

// One pass without branches on the data finds the order and the entries kept (four at a
// time where the processor has 256-bit integer registers); the records are checked on
// those kept (a dropped entry has the record of a kept one), far fewer for a frequent term.
Reduced ReduceChunk(const HitEntry* in, size_t n, const HitEntry* prev, HitEntry* out, uint64_t record_file_size,
                    bool wide) {
    ReduceState st{prev ? SortKey(*prev) : 0, prev ? prev->RecordAddr : ~in[0].RecordAddr};
    st.step(in[0], out);
#ifdef DK_REDUCE_AVX2
    if (wide && HasAvx2()) ReduceEntriesAvx2(in, 1, n, out, st);
    else ReduceEntries(in, 1, n, out, st);
#else
    ReduceEntries(in, 1, n, out, st);
#endif
    return {st.k, st.descents == 0, KeptInsideRecordFile(out, st.k, st.descents == 0, record_file_size)};
}

}  // namespace dk::srch

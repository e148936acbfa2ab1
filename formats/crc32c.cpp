#include "formats/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DK_CRC32C_SSE42 1
#endif

namespace dk::fmt {

namespace {

constexpr uint32_t kPolynomial = 0x82F63B78;  // reflected

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();

#ifdef DK_CRC32C_SSE42
// The crc32 instruction over n bytes from the register c (the complemented CRC).
__attribute__((target("sse4.2"))) uint32_t Crc32cRegister(const uint8_t* p, size_t n, uint64_t c) {
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t v = 0;
        std::memcpy(&v, p, 8);
        c = _mm_crc32_u64(c, v);
    }
    auto c32 = static_cast<uint32_t>(c);
    for (; n > 0; ++p, --n) c32 = _mm_crc32_u8(c32, *p);
    return c32;
}

__attribute__((target("sse4.2"))) uint32_t Crc32cSse42(std::span<const uint8_t> bytes, uint32_t crc) {
    return ~Crc32cRegister(bytes.data(), bytes.size(), ~crc);
}

// Folding. A 16-byte piece of the message, loaded little-endian, holds in bit k the
// coefficient of x^(127-k) (the CRC is reflected). A piece X that lies d bits before the
// piece it is folded into counts as X x^d, which is congruent modulo the polynomial to
// lo(X) (x^(d+64) mod P) + hi(X) (x^d mod P): two carry-less products of a 64-bit half by
// a 32-bit remainder. Stored with the coefficient of x^e at bit 63-e, x^(d+63) and x^(d-1)
// give products already in the piece's layout. What is left, one piece congruent to the
// whole message, is taken through the crc32 instruction from a zero register: its CRC is
// the message's.
constexpr uint64_t kPolynomialNormal = 0x1EDC6F41;  // x^32 implied

// x^e mod P, its coefficient of x^j at bit 63-j.
constexpr uint64_t PowerModReflected(unsigned e) {
    uint64_t r = 1;
    for (unsigned i = 0; i < e; ++i) {
        r <<= 1;
        if (r >> 32) r ^= (uint64_t{1} << 32) | kPolynomialNormal;
    }
    uint64_t out = 0;
    for (unsigned j = 0; j < 32; ++j)
        if ((r >> j) & 1) out |= uint64_t{1} << (63 - j);
    return out;
}

// The two factors that fold a piece d bits on: low half's in the low lane.
struct FoldFactors {
    uint64_t low, high;
};
constexpr FoldFactors FactorsFor(unsigned d) { return {PowerModReflected(d + 63), PowerModReflected(d - 1)}; }
constexpr FoldFactors kFold1024 = FactorsFor(1024), kFold512 = FactorsFor(512), kFold384 = FactorsFor(384),
                      kFold256 = FactorsFor(256), kFold128 = FactorsFor(128);
// Below this many bytes the instruction alone is as fast.
constexpr size_t kFoldedLeast = 256;

#define DK_CRC32C_FOLD_TARGET __attribute__((target("sse4.2,pclmul,avx512f,avx512vl,vpclmulqdq")))

DK_CRC32C_FOLD_TARGET inline __m128i Fold128(__m128i x, FoldFactors f) {
    const __m128i k = _mm_set_epi64x(static_cast<long long>(f.high), static_cast<long long>(f.low));
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

DK_CRC32C_FOLD_TARGET inline __m512i InEveryLane(FoldFactors f) {
    const auto lo = static_cast<long long>(f.low), hi = static_cast<long long>(f.high);
    return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

DK_CRC32C_FOLD_TARGET inline __m512i Fold512(__m512i x, __m512i k) {
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11));
}

DK_CRC32C_FOLD_TARGET uint32_t Crc32cFolded(std::span<const uint8_t> bytes, uint32_t crc) {
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    uint64_t c = ~crc;
    if (n >= kFoldedLeast) {
        const __m512i by1024 = InEveryLane(kFold1024), by512 = InEveryLane(kFold512);
        // The register joins the message's first four bytes (the CRC is linear in both).
        __m512i x0 = _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_set_epi64(0, 0, 0, 0, 0, 0, 0, static_cast<long long>(c)));
        __m512i x1 = _mm512_loadu_si512(p + 64);
        p += 128;
        n -= 128;
        for (; n >= 128; p += 128, n -= 128) {
            x0 = _mm512_xor_si512(Fold512(x0, by1024), _mm512_loadu_si512(p));
            x1 = _mm512_xor_si512(Fold512(x1, by1024), _mm512_loadu_si512(p + 64));
        }
        alignas(64) __m128i quarter[4];
        _mm512_store_si512(quarter, _mm512_xor_si512(Fold512(x0, by512), x1));
        const __m128i y = _mm_xor_si128(_mm_xor_si128(Fold128(quarter[0], kFold384), Fold128(quarter[1], kFold256)),
                                        _mm_xor_si128(Fold128(quarter[2], kFold128), quarter[3]));
        c = _mm_crc32_u64(0, static_cast<uint64_t>(_mm_cvtsi128_si64(y)));
        c = _mm_crc32_u64(c, static_cast<uint64_t>(_mm_extract_epi64(y, 1)));
    }
    return ~Crc32cRegister(p, n, c);
}

bool FoldedInHardware() {
    static const bool has = __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("pclmul") &&
                            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("vpclmulqdq");
    return has;
}

__attribute__((target("sse4.2"))) void Crc32cOfThreeSse42(const uint8_t* a, const uint8_t* b, const uint8_t* c,
                                                           size_t n, uint32_t out[3]) {
    uint64_t ca = 0xFFFFFFFF, cb = 0xFFFFFFFF, cc = 0xFFFFFFFF;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t va = 0, vb = 0, vc = 0;
        std::memcpy(&va, a + i, 8);
        std::memcpy(&vb, b + i, 8);
        std::memcpy(&vc, c + i, 8);
        ca = _mm_crc32_u64(ca, va);
        cb = _mm_crc32_u64(cb, vb);
        cc = _mm_crc32_u64(cc, vc);
    }
    auto a32 = static_cast<uint32_t>(ca), b32 = static_cast<uint32_t>(cb), c32 = static_cast<uint32_t>(cc);
    for (; i < n; ++i) {
        a32 = _mm_crc32_u8(a32, a[i]);
        b32 = _mm_crc32_u8(b32, b[i]);
        c32 = _mm_crc32_u8(c32, c[i]);
    }
    out[0] = ~a32;
    out[1] = ~b32;
    out[2] = ~c32;
}
#endif

}  // namespace

void Crc32cOfThree(const uint8_t* a, const uint8_t* b, const uint8_t* c, size_t n, uint32_t out[3]) {
#ifdef DK_CRC32C_SSE42
    if (FoldedInHardware() && n >= kFoldedLeast) {
        out[0] = Crc32cFolded({a, n}, 0);
        out[1] = Crc32cFolded({b, n}, 0);
        out[2] = Crc32cFolded({c, n}, 0);
        return;
    }
    if (Crc32cInHardware()) return Crc32cOfThreeSse42(a, b, c, n, out);
#endif
    out[0] = Crc32cPortable({a, n});
    out[1] = Crc32cPortable({b, n});
    out[2] = Crc32cPortable({c, n});
}

uint32_t Crc32cPortable(std::span<const uint8_t> bytes, uint32_t crc) {
    uint32_t c = ~crc;
    for (const uint8_t b : bytes) c = kTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return ~c;
}

bool Crc32cInHardware() {
#ifdef DK_CRC32C_SSE42
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
#else
    return false;
#endif
}

uint32_t Crc32c(std::span<const uint8_t> bytes, uint32_t crc) {
#ifdef DK_CRC32C_SSE42
    if (bytes.size() >= kFoldedLeast && FoldedInHardware()) return Crc32cFolded(bytes, crc);
    if (Crc32cInHardware()) return Crc32cSse42(bytes, crc);
#endif
    return Crc32cPortable(bytes, crc);
}

std::optional<uint32_t> Crc32cBy(Crc32cWay way, std::span<const uint8_t> bytes, uint32_t crc) {
    switch (way) {
        case Crc32cWay::Table: return Crc32cPortable(bytes, crc);
#ifdef DK_CRC32C_SSE42
        case Crc32cWay::Instruction:
            if (Crc32cInHardware()) return Crc32cSse42(bytes, crc);
            break;
        case Crc32cWay::Folded:
            if (FoldedInHardware()) return Crc32cFolded(bytes, crc);
            break;
#else
        default: break;
#endif
    }
    return std::nullopt;
}

}  // namespace dk::fmt

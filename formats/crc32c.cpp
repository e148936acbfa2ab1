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
__attribute__((target("sse4.2"))) uint32_t Crc32cSse42(std::span<const uint8_t> bytes, uint32_t crc) {
    uint64_t c = ~crc;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t v = 0;
        std::memcpy(&v, p, 8);
        c = _mm_crc32_u64(c, v);
    }
    auto c32 = static_cast<uint32_t>(c);
    for (; n > 0; ++p, --n) c32 = _mm_crc32_u8(c32, *p);
    return ~c32;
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
    if (Crc32cInHardware()) return Crc32cSse42(bytes, crc);
#endif
    return Crc32cPortable(bytes, crc);
}

}  // namespace dk::fmt

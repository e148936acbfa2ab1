/*
 * Converts between fixed-size little-endian entries and in-memory structs, one entry or one block
 * at a time. Decoding checks bounds first and then assembles integers from single bytes, so the
 * input needs no alignment; a failed check returns nothing or false. Encoding appends to a string,
 * cutting and zero-filling terms so that a reader finds their end.
 */
#include "formats/entries.h"

#include <algorithm>
#include <cstring>

namespace dk::fmt {

namespace {

// True when entry k of `size` bytes lies wholly inside the bytes.
bool Holds(std::span<const uint8_t> bytes, size_t k, size_t size) {
    // Dividing avoids the overflow that k * size could give for a huge k. With 70 bytes and
    // 32-byte entries, 70 / 32 = 2, so entries 0 and 1 pass and the 6 bytes left over do not count
    // as an entry.
    return k < bytes.size() / size;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return static_cast<uint32_t>(Le16(p)) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

void PutTerm(std::string& out, std::string_view term, size_t width) {
    // One byte is kept back for the zero: in a 24-byte field a 30-byte term is cut to 23 bytes
    // plus one zero, and a 5-byte term gets 19 zeros.
    const size_t n = std::min(term.size(), width - 1);
    out.append(term.substr(0, n));
    out.append(width - n, '\0');
}

// The view points into the field itself, so the entry must outlive it.
std::string_view TermIn(const char* field, size_t width, bool* terminated) {
    const size_t n = strnlen(field, width);
    if (terminated) *terminated = n < width;
    return {field, n};
}

}  // namespace

std::optional<uint16_t> Get16(std::span<const uint8_t> bytes, size_t at) {
    // The first test must come first: the sizes are unsigned, and an offset past the end would
    // make the subtraction wrap to a huge number.
    if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
    return Le16(bytes.data() + at);
}

std::optional<uint32_t> Get32(std::span<const uint8_t> bytes, size_t at) {
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    return Le32(bytes.data() + at);
}

std::optional<uint64_t> Get64(std::span<const uint8_t> bytes, size_t at) {
    const auto low = Get32(bytes, at), high = Get32(bytes, at + 4);
    if (!low || !high) return std::nullopt;
    return uint64_t{*low} | (uint64_t{*high} << 32);
}

void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

void Put64(std::string& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

std::optional<HitEntry> DecodeHit(std::span<const uint8_t> bytes, size_t k) {
    if (!Holds(bytes, k, kHitEntryBytes)) return std::nullopt;
    const uint8_t* p = bytes.data() + k * kHitEntryBytes;
    return HitEntry{Le32(p), Le16(p + 4), Le16(p + 6)};
}

std::optional<LV2Struct> DecodeLevel2(std::span<const uint8_t> bytes, size_t k) {
    if (!Holds(bytes, k, kLevel2EntryBytes)) return std::nullopt;
    const uint8_t* p = bytes.data() + k * kLevel2EntryBytes;
    LV2Struct e;
    std::memcpy(e.Term, p, kLevel2TermBytes);
    e.Count = Le32(p + 24);
    e.LV1Addr = Le32(p + 28);
    return e;
}

std::optional<LV1Struct> DecodeLevel3(std::span<const uint8_t> bytes, size_t k) {
    if (!Holds(bytes, k, kLevel3EntryBytes)) return std::nullopt;
    const uint8_t* p = bytes.data() + k * kLevel3EntryBytes;
    LV1Struct e;
    std::memcpy(e.Term, p, kLevel3TermBytes);
    // On disk the address follows the term directly at byte 26, while in memory padding precedes
    // it; a single copy of the struct would misplace it.
    e.Addr = Le32(p + 26);
    return e;
}

bool DecodeLevel2Block(std::span<const uint8_t> bytes, std::span<LV2Struct> out) {
    if (bytes.size() != out.size() * kLevel2EntryBytes) return false;
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());  // the same layout
    return true;
}

std::string_view EntryTerm(const LV2Struct& e, bool* terminated) {
    return TermIn(e.Term, kLevel2TermBytes, terminated);
}

std::string_view EntryTerm(const LV1Struct& e, bool* terminated) {
    return TermIn(e.Term, kLevel3TermBytes, terminated);
}

void EncodeHit(std::string& out, const HitEntry& e) {
    uint8_t bytes[kHitEntryBytes];
    EncodeHit(std::span<uint8_t, kHitEntryBytes>(bytes), e);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void EncodeLevel2(std::string& out, std::string_view term, uint32_t count, uint32_t addr) {
    PutTerm(out, term, kLevel2TermBytes);
    Put32(out, count);
    Put32(out, addr);
}

void EncodeLevel3(std::string& out, std::string_view term, uint32_t addr) {
    PutTerm(out, term, kLevel3TermBytes);
    Put32(out, addr);
}

}  // namespace dk::fmt

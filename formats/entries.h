// The fixed-size entries of the database files: the 8-byte posting / hit entry (posting
// file, year table, temporary hit files), the 32-byte level-2 term entry and the 30-byte
// level-3 directory record. All integers little-endian.
//
// HitEntry and LV2Struct have the same bytes in memory as on disk, so that files of them
// are read and written as arrays; the asserts below hold that layout. LV1Struct is padded
// in memory and is decoded field by field.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dk {

static_assert(std::endian::native == std::endian::little, "file integers are little-endian");

// One posting / hit entry.
struct HitEntry {
    uint32_t RecordAddr;  // byte offset of the record in the record file
    uint16_t WordPos;     // word position of the occurrence
    uint16_t RecordLen;   // length of the record in bytes
};
static_assert(sizeof(HitEntry) == 8 && offsetof(HitEntry, WordPos) == 4 &&
              offsetof(HitEntry, RecordLen) == 6);

// Level-2 term entry: the term (zero-terminated within 24 bytes), its number of postings
// and the byte offset of its first posting relative to the index's MainOffset.
struct LV2Struct {
    char Term[24];
    uint32_t Count;
    uint32_t LV1Addr;
};
static_assert(sizeof(LV2Struct) == 32 && offsetof(LV2Struct, Count) == 24 &&
              offsetof(LV2Struct, LV1Addr) == 28);

// Level-3 directory record: the first term of a level-2 block (or the index's last term)
// within 26 bytes, and the byte offset of that entry in the level-2 file.
struct LV1Struct {
    char Term[26];
    uint32_t Addr;
};

}  // namespace dk

namespace dk::fmt {

inline constexpr size_t kHitEntryBytes = 8;
inline constexpr size_t kLevel2EntryBytes = 32;
inline constexpr size_t kLevel2TermBytes = 24;
inline constexpr size_t kLevel3EntryBytes = 30;
inline constexpr size_t kLevel3TermBytes = 26;

// Little-endian integers at an offset; nothing when they do not lie inside the bytes.
std::optional<uint16_t> Get16(std::span<const uint8_t> bytes, size_t at);
std::optional<uint32_t> Get32(std::span<const uint8_t> bytes, size_t at);
std::optional<uint64_t> Get64(std::span<const uint8_t> bytes, size_t at);
void Put16(std::string& out, uint16_t v);
void Put32(std::string& out, uint32_t v);
void Put64(std::string& out, uint64_t v);

// Entry k of a run of entries; nothing when it does not lie wholly inside the bytes.
std::optional<HitEntry> DecodeHit(std::span<const uint8_t> bytes, size_t k);
std::optional<LV2Struct> DecodeLevel2(std::span<const uint8_t> bytes, size_t k);
std::optional<LV1Struct> DecodeLevel3(std::span<const uint8_t> bytes, size_t k);

// A whole block of level-2 entries into out: false unless the bytes are exactly
// out.size() entries.
bool DecodeLevel2Block(std::span<const uint8_t> bytes, std::span<LV2Struct> out);

// The term of an entry up to its terminating zero; *terminated (when given) tells
// whether the entry has one (a term without it is damage: it takes the whole field).
std::string_view EntryTerm(const LV2Struct& e, bool* terminated = nullptr);
std::string_view EntryTerm(const LV1Struct& e, bool* terminated = nullptr);

// Appends the bytes of an entry. A term is cut to leave room for its terminating zero and
// zero-filled to the field's width.
void EncodeHit(std::string& out, const HitEntry& e);
// The same into 8 bytes in place (for writers that fill large buffers).
inline void EncodeHit(std::span<uint8_t, kHitEntryBytes> out, const HitEntry& e) {
    out[0] = static_cast<uint8_t>(e.RecordAddr);
    out[1] = static_cast<uint8_t>(e.RecordAddr >> 8);
    out[2] = static_cast<uint8_t>(e.RecordAddr >> 16);
    out[3] = static_cast<uint8_t>(e.RecordAddr >> 24);
    out[4] = static_cast<uint8_t>(e.WordPos);
    out[5] = static_cast<uint8_t>(e.WordPos >> 8);
    out[6] = static_cast<uint8_t>(e.RecordLen);
    out[7] = static_cast<uint8_t>(e.RecordLen >> 8);
}
void EncodeLevel2(std::string& out, std::string_view term, uint32_t count, uint32_t addr);
void EncodeLevel3(std::string& out, std::string_view term, uint32_t addr);

}  // namespace dk::fmt

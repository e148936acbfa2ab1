// The record layout of the record file: a 16-bit field count n, a table of n entries
// (16-bit field number, 16-bit data length) and the n fields' data back to back, all
// integers little-endian. Decoding checks every count and length against the bytes at
// hand, so a damaged or short record yields the fields that are sound and says what is
// wrong with the rest.
#pragma once

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace dk::fmt {

// One field of a decoded record: its number and where its data lies in the record bytes.
struct RecordField {
    uint16_t number = 0;  // 0-based index into the configuration's field table
    uint32_t offset = 0;  // first byte of its data, from the start of the record
    uint16_t length = 0;  // bytes of data; never runs past the record bytes
};

// What kept a record from decoding in full (several can hold at once).
enum RecordDamage : uint8_t {
    kRecordSound = 0,
    kRecordTooShort = 1,     // fewer than 2 bytes: no field count
    kTableCut = 2,           // the field table runs past the record bytes
    kDataCut = 4,            // a field's data runs past the record bytes (it is cut there)
    kUnknownField = 8,       // an entry names a field the database does not have (left out)
};

struct RecordLayout {
    uint16_t count = 0;                // field count as stored
    std::vector<RecordField> fields;   // the sound fields, in table order
    uint8_t damage = kRecordSound;     // RecordDamage bits
    [[nodiscard]] bool damaged() const { return damage != kRecordSound; }
    // The first entry for field number `number`, or nullptr.
    [[nodiscard]] const RecordField* find(uint16_t number) const;
    // True when each field number is greater than the one before (a well-formed record).
    [[nodiscard]] bool ascending() const;
};

// Decodes the record bytes. Entries whose field number is num_fields or above are left out
// (their data still counts for the positions of the fields after them).
RecordLayout DecodeRecord(std::span<const uint8_t> bytes, size_t num_fields);
// The same into an existing layout, reusing its storage (for loops over many records).
void DecodeRecord(std::span<const uint8_t> bytes, size_t num_fields, RecordLayout& out);

// The bytes of a record with these fields (number, data), in the order given. Data longer
// than 65535 bytes, or more than 65535 fields, cannot be represented: the result is empty.
std::string EncodeRecord(const std::vector<std::pair<uint16_t, std::string>>& fields);

// The same appended to out, for writers that hold their fields as (number, data) pairs of
// other types (delvekit-build). false, and out unchanged, when the record cannot be
// represented (a field number or a length beyond 65535, more than 65535 fields).
template <typename Fields>
bool AppendRecord(std::string& out, const Fields& fields) {
    constexpr size_t kMax = 65535;
    if (std::size(fields) > kMax) return false;
    for (const auto& [number, data] : fields)
        if (number < 0 || static_cast<size_t>(number) > kMax || std::size(data) > kMax) return false;
    auto put16 = [&out](size_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    put16(std::size(fields));
    for (const auto& [number, data] : fields) {
        put16(static_cast<size_t>(number));
        put16(std::size(data));
    }
    for (const auto& f : fields) out.append(std::data(f.second), std::size(f.second));
    return true;
}

// A short upper-case description of a record's damage for the screen ("" when sound).
std::string RecordDamageText(uint8_t damage);

}  // namespace dk::fmt

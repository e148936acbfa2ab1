// The year table (the database help file's name with ".YRS"): a 6-byte header (number of
// records, number of years, first year; signed 16-bit) and one record per database record
// that holds years: its hit entry (8 bytes) and one byte per year of the table, "*" for a
// year the record is marked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/entries.h"

namespace dk::fmt {

inline constexpr size_t kYearHeaderBytes = 6;

struct YearTableHeader {
    int16_t num_recs = 0;
    int16_t num_years = 0;
    int16_t start_year = 0;
    // Bytes of one record.
    [[nodiscard]] size_t record_bytes() const { return kHitEntryBytes + static_cast<size_t>(num_years); }
    // Bytes of the whole file.
    [[nodiscard]] uint64_t file_bytes() const {
        return kYearHeaderBytes + static_cast<uint64_t>(record_bytes()) * static_cast<uint64_t>(num_recs);
    }
};

// The header; nothing when the bytes are too short or a count is negative.
std::optional<YearTableHeader> DecodeYearHeader(std::span<const uint8_t> bytes);

// Record k of a run of whole records (the bytes after the header, or a chunk of them).
struct YearRecord {
    HitEntry entry{};
    std::span<const uint8_t> flags;  // num_years bytes
    // True when every year of first..first+count-1 (counted from the first year of the
    // table) is marked; a year outside the table is not marked. count <= 0 asks nothing.
    [[nodiscard]] bool marked(int64_t first, int64_t count) const;
};
std::optional<YearRecord> DecodeYearRecord(std::span<const uint8_t> records, const YearTableHeader& h,
                                           size_t k);

void EncodeYearHeader(std::string& out, const YearTableHeader& h);
// flags: one byte per year of the table.
void EncodeYearRecord(std::string& out, const HitEntry& entry, std::string_view flags);

}  // namespace dk::fmt

/*
 * Converts the year table's header and records between bytes and structs. The header is decoded
 * first, because its number of years sets the record size by which DecodeYearRecord steps. A
 * decoded record's flags point into the caller's bytes, which must outlive it.
 */
#include "formats/yeartable.h"

namespace dk::fmt {

std::optional<YearTableHeader> DecodeYearHeader(std::span<const uint8_t> bytes) {
    const auto a = Get16(bytes, 0), b = Get16(bytes, 2), c = Get16(bytes, 4);
    if (!a || !b || !c) return std::nullopt;
    YearTableHeader h{static_cast<int16_t>(*a), static_cast<int16_t>(*b), static_cast<int16_t>(*c)};
    // A negative count would turn into a huge size in record_bytes and file_bytes.
    if (h.num_recs < 0 || h.num_years < 0) return std::nullopt;
    return h;
}

bool YearRecord::marked(int64_t first, int64_t count) const {
    if (count <= 0) return true;
    if (first < 0 || first + count > static_cast<int64_t>(flags.size())) return false;
    for (int64_t y = first; y < first + count; ++y)
        if (flags[static_cast<size_t>(y)] != '*') return false;
    return true;
}

std::optional<YearRecord> DecodeYearRecord(std::span<const uint8_t> records, const YearTableHeader& h,
                                           size_t k) {
    const size_t size = h.record_bytes();
    // Only whole records count: with 10 years a record has 18 bytes, so 40 bytes hold records 0
    // and 1.
    if (k >= records.size() / size) return std::nullopt;
    const auto rec = records.subspan(k * size, size);
    YearRecord r;
    r.entry = *DecodeHit(rec, 0);
    r.flags = rec.subspan(kHitEntryBytes);
    return r;
}

void EncodeYearHeader(std::string& out, const YearTableHeader& h) {
    Put16(out, static_cast<uint16_t>(h.num_recs));
    Put16(out, static_cast<uint16_t>(h.num_years));
    Put16(out, static_cast<uint16_t>(h.start_year));
}

void EncodeYearRecord(std::string& out, const HitEntry& entry, std::string_view flags) {
    EncodeHit(out, entry);
    out.append(flags);
}

}  // namespace dk::fmt

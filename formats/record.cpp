/*
 * Decodes record bytes into a layout of field positions and encodes fields back into bytes. The
 * layout holds offsets, not data, so a caller must keep the record bytes to reach a field's text.
 * Decoding goes on past damage as long as the next position is known, gathering bits that
 * RecordDamageText turns into one message.
 */
#include "formats/record.h"

#include <limits>

namespace dk::fmt {

namespace {

// Does no bounds check: the caller must make sure that at + 1 lies inside b.
uint16_t Get16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

void Put16(std::string& out, size_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

const RecordField* RecordLayout::find(uint16_t number) const {
    for (const auto& f : fields)
        if (f.number == number) return &f;
    return nullptr;
}

bool RecordLayout::ascending() const {
    // Starts below 0 so that field 0 can come first; a repeated number makes the result false.
    int prev = -1;
    for (const auto& f : fields) {
        if (f.number <= prev) return false;
        prev = f.number;
    }
    return true;
}

void DecodeRecord(std::span<const uint8_t> bytes, size_t num_fields, RecordLayout& out) {
    out.count = 0;
    out.fields.clear();
    out.damage = kRecordSound;
    if (bytes.size() < 2) {
        out.damage = kRecordTooShort;
        return;
    }
    out.count = Get16(bytes, 0);
    const size_t table_end = 2 + 4 * static_cast<size_t>(out.count);
    if (table_end > bytes.size()) {
        // Without the whole table the data's start is unknown: nothing of it is sound.
        out.damage |= kTableCut;
        return;
    }
    size_t at = table_end;
    for (size_t k = 0; k < out.count; ++k) {
        const uint16_t number = Get16(bytes, 2 + 4 * k);
        const uint16_t length = Get16(bytes, 4 + 4 * k);
        // at is never past the end here, so the subtraction cannot wrap. In a 15-byte record with
        // lengths 3 and 5 the data starts at 10; the second field starts at 13 and keeps 2 of its
        // 5 bytes.
        const size_t available = std::min<size_t>(length, bytes.size() - at);
        if (available < length) out.damage |= kDataCut;
        if (number >= num_fields) {
            out.damage |= kUnknownField;
        } else if (available > 0 || length == 0) {
            // A field cut down to nothing is left out, but one stored with length 0 is kept as
            // present and empty.
            out.fields.push_back({number, static_cast<uint32_t>(at), static_cast<uint16_t>(available)});
        }
        at += length;
        // After a cut, at lies past the end, and the next size - at would wrap.
        if (available < length) break;
    }
}

RecordLayout DecodeRecord(std::span<const uint8_t> bytes, size_t num_fields) {
    RecordLayout layout;
    DecodeRecord(bytes, num_fields, layout);
    return layout;
}

std::string EncodeRecord(const std::vector<std::pair<uint16_t, std::string>>& fields) {
    constexpr size_t kMax = std::numeric_limits<uint16_t>::max();
    // An empty string can stand for failure because a record without fields still gives two bytes,
    // its zero count.
    if (fields.size() > kMax) return {};
    std::string out;
    Put16(out, fields.size());
    for (const auto& [number, data] : fields) {
        if (data.size() > kMax) return {};
        Put16(out, number);
        Put16(out, data.size());
    }
    for (const auto& f : fields) out += f.second;
    return out;
}

std::string RecordDamageText(uint8_t damage) {
    if (damage == kRecordSound) return {};
    // Only the first bit found in this order is told: kDataCut together with kUnknownField gives
    // the cut message.
    if (damage & kRecordTooShort) return "RECORD TOO SHORT FOR ITS FIELD COUNT";
    if (damage & kTableCut) return "FIELD TABLE DOES NOT FIT THE RECORD";
    if (damage & kDataCut) return "FIELD DATA CUT SHORT";
    return "RECORD NAMES A FIELD THAT DOES NOT EXIST";
}

}  // namespace dk::fmt

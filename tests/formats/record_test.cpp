// Record layout decode: sound records, and damaged bytes that must never be read past.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/record.h"

using namespace dk::fmt;

namespace {

// Exercises the record codec from both ends. EncodeRecord packs pairs of field number and data
// into bytes, and DecodeRecord turns bytes into a RecordLayout of offsets and lengths. The tests
// read a field back through Field, which needs the same byte vector that was decoded. Damage is
// tested on cut or altered copies of one good record, and the fields that survive are compared by
// their data.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string Field(const std::vector<uint8_t>& rec, const RecordField& f) {
    return std::string(reinterpret_cast<const char*>(rec.data()) + f.offset, f.length);
}

}  // namespace

TEST(RecordLayout, EncodeThenDecodeGivesTheFieldsInTableOrder) {
    const std::string enc = EncodeRecord({{0, "TITLE"}, {2, ""}, {3, std::string("A\0B", 3)}});
    // Two bytes of count, four for each table entry, then the data back to back: 2 + 12 + 8 = 22
    // bytes.
    ASSERT_EQ(enc.size(), 2u + 4 * 3 + 5 + 0 + 3);
    // Count 3, field number 0 and length 5, each 16 bits with the low byte first.
    EXPECT_EQ(enc.substr(0, 6), std::string("\x03\x00\x00\x00\x05\x00", 6));
    const auto rec = Bytes(enc);
    const RecordLayout l = DecodeRecord(rec, 4);
    EXPECT_FALSE(l.damaged());
    EXPECT_EQ(l.count, 3);
    ASSERT_EQ(l.fields.size(), 3u);
    EXPECT_EQ(Field(rec, l.fields[0]), "TITLE");
    EXPECT_EQ(l.fields[1].length, 0);
    EXPECT_EQ(Field(rec, l.fields[2]), std::string("A\0B", 3));
    EXPECT_TRUE(l.ascending());
    ASSERT_NE(l.find(3), nullptr);
    // Data starts at 14, after the count and three entries. The empty field 2 adds nothing to
    // TITLE's 5 bytes, so field 3 is at 19.
    EXPECT_EQ(l.find(3)->offset, 14u + 5u);
    EXPECT_EQ(l.find(1), nullptr);
}

TEST(RecordLayout, DamagedRecordsKeepWhatIsSound) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t num_fields;
        uint8_t damage;
        std::vector<std::string> fields;  // the sound fields' data
    };
    // 17 bytes, with data from offset 10. A cut at 15 leaves ABC and DE, a cut at 11 leaves A and
    // drops field 1, and a cut at 8 falls inside the table, so no field is kept.
    const std::string good = EncodeRecord({{0, "ABC"}, {1, "DEFG"}});
    const Case cases[] = {
        {"empty", "", 5, kRecordTooShort, {}},
        {"one byte", "\x01", 5, kRecordTooShort, {}},
        {"no fields", std::string("\0\0", 2), 5, kRecordSound, {}},
        {"table cut", good.substr(0, 8), 5, kTableCut, {}},
        {"count far too large", std::string("\xFF\xFF", 2) + good.substr(2), 5, kTableCut, {}},
        {"second field cut", good.substr(0, good.size() - 2), 5, kDataCut, {"ABC", "DE"}},
        {"first field cut, second lost", good.substr(0, 11), 5, kDataCut, {"A"}},
        {"data missing entirely", good.substr(0, 10), 5, kDataCut, {}},
        {"unknown field left out", good, 1, kUnknownField, {"ABC"}},
        {"trailing bytes ignored", good + "XYZ", 5, kRecordSound, {"ABC", "DEFG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rec = Bytes(c.bytes);
        const RecordLayout l = DecodeRecord(rec, c.num_fields);
        EXPECT_EQ(l.damage, c.damage);
        ASSERT_EQ(l.fields.size(), c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i) {
            // Field does no bounds check itself, so the range is compared with the record's size
            // before the bytes are read.
            EXPECT_LE(l.fields[i].offset + l.fields[i].length, rec.size());
            EXPECT_EQ(Field(rec, l.fields[i]), c.fields[i]);
        }
        EXPECT_EQ(RecordDamageText(l.damage).empty(), c.damage == kRecordSound);
    }
}

TEST(RecordLayout, UnknownFieldStillTakesItsDataAndOrderIsChecked) {
    // With three known fields, number 7 is unknown. Data starts at 14, so XX is at 14, YY at 16
    // and ZZ at 18.
    const auto rec = Bytes(EncodeRecord({{7, "XX"}, {1, "YY"}, {1, "ZZ"}}));
    RecordLayout l;
    DecodeRecord(rec, 3, l);
    ASSERT_EQ(l.fields.size(), 2u);
    EXPECT_EQ(Field(rec, l.fields[0]), "YY");  // field 7's data is skipped, not taken
    EXPECT_FALSE(l.ascending());
    EXPECT_EQ(l.find(1)->offset, l.fields[0].offset);  // the first entry wins
}

TEST(RecordLayout, UnrepresentableFieldsEncodeToNothing) {
    // An entry's length has 16 bits, so 65535 is the longest field. One byte more makes the whole
    // result empty instead of storing a shortened length.
    EXPECT_TRUE(EncodeRecord({{0, std::string(65536, 'x')}}).empty());
    EXPECT_EQ(EncodeRecord({{0, std::string(65535, 'x')}}).size(), 2u + 4 + 65535);
}

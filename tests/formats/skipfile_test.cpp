// Skip file: encode and parse back, what find refuses to hand out, and the file's name.
#include <gtest/gtest.h>

#include <functional>

#include "formats/skipfile.h"

using namespace dk::fmt;

namespace {

// Builds a small skip file in memory, parses it back and looks lists up by posting offset and
// count. Damage is caught at two stages: Parse refuses a file whose header or size is wrong, while
// bad starts of one list get through Parse and make find return nothing. The tests edit a fresh
// sample's bytes at known positions to reach each stage. File naming and the posting order key are
// checked separately.
constexpr uint64_t kPostingBytes = 100000;

// Two lists with block 4: 10 postings (3 blocks) at 800, 5 postings (2 blocks) at 4000.
const std::vector<SkipListEntry> kLists = {{800, 10, {7, 9, 30}}, {4000, 5, {2, 2}}};

std::string Sample() { return EncodeSkipFile(kPostingBytes, 4, kLists); }

// The span only borrows the string's bytes, so the string has to be a named object that outlives
// it, not a temporary.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Overwrites four bytes in place, low byte first, so the size stays the same and only the value is
// damaged. Poke32(s, 16, 1) writes 01 00 00 00 at bytes 16 to 19. The position must leave room for
// all four.
void Poke32(std::string& s, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) s[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
}

// Where the table of 32-bit starts begins. It holds for Sample() only, because it counts exactly
// two list entries after the header.
constexpr size_t kStartsAt = kSkipHeaderBytes + 2 * kSkipListBytes;

}  // namespace

TEST(SkipFile, EncodeThenParseGivesEveryListWithItsStarts) {
    const std::string bytes = Sample();
    ASSERT_EQ(bytes.size(), kSkipHeaderBytes + 2 * kSkipListBytes + 5 * 4);
    std::string why;
    const auto f = SkipFile::Parse(Bytes(bytes), kPostingBytes, &why);
    ASSERT_TRUE(f) << why;
    EXPECT_EQ(f->block(), 4u);
    EXPECT_EQ(f->lists(), 2u);
    EXPECT_EQ(f->start_count(), 5u);
    for (const SkipListEntry& want : kLists) {
        const auto got = f->find(want.offset, want.count);
        ASSERT_TRUE(got) << want.offset;
        EXPECT_EQ(got->block, 4u);
        ASSERT_EQ(got->blocks(), want.block_starts.size());
        for (size_t j = 0; j < got->blocks(); ++j) EXPECT_EQ(got->start(j), want.block_starts[j]);
    }
    // The lists share one table of starts. The first list has three blocks and takes indexes 0 to
    // 2, so the second begins at 3 and its last start is at index 4.
    EXPECT_EQ(f->stored(1).first_start, 3u);
    EXPECT_EQ(f->stored_start(4), 2u);
    // No lists at all is a sound file too.
    const std::string empty = EncodeSkipFile(8, 128, {});
    const auto none = SkipFile::Parse(Bytes(empty), 8);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->find(0, 1));
}

TEST(SkipFile, RefusesWhatDoesNotMatchOrIsDamaged) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        uint64_t posting_bytes;
        uint64_t offset;
        uint32_t count;
        const char* parse_error;  // nullptr: parses, and find(offset, count) gives nothing
    };
    // Byte 12 of a list entry is its first start. Set to 4, the second list's two blocks would end
    // at 6 in a table of 5. Set to 0xFFFFFFFF, adding 2 in 32 bits would wrap round to 1, so that
    // sum must not pass as being in range. The descending case turns 7, 9, 30 into 7, 6, 30.
    const Case cases[] = {
        {"an offset no list has", [](std::string&) {}, kPostingBytes, 808, 10, nullptr},
        {"the right offset with another count", [](std::string&) {}, kPostingBytes, 800, 11, nullptr},
        {"past the last list", [](std::string&) {}, kPostingBytes, 9000, 5, nullptr},
        {"starts that pass the end of the table",
         [](std::string& s) { Poke32(s, kSkipHeaderBytes + kSkipListBytes + 12, 4); }, kPostingBytes, 4000, 5, nullptr},
        {"a first start past the table",
         [](std::string& s) { Poke32(s, kSkipHeaderBytes + kSkipListBytes + 12, 0xFFFFFFFF); }, kPostingBytes, 4000, 5,
         nullptr},
        {"descending starts", [](std::string& s) { Poke32(s, kStartsAt + 4, 6); }, kPostingBytes, 800, 10, nullptr},
        {"the file cut short", [](std::string& s) { s.resize(s.size() - 1); }, kPostingBytes, 800, 10,
         "its size does not match its counts"},
        {"bytes after the starts", [](std::string& s) { s += "x"; }, kPostingBytes, 800, 10,
         "its size does not match its counts"},
        {"only part of a header", [](std::string& s) { s.resize(20); }, kPostingBytes, 800, 10, "not a skip file"},
        {"a posting file of another size", [](std::string&) {}, kPostingBytes + 8, 800, 10,
         "made for a posting file of another size"},
        {"a bad magic", [](std::string& s) { s[6] = '2'; }, kPostingBytes, 800, 10, "not a skip file"},
        {"a block of one posting", [](std::string& s) { Poke32(s, 16, 1); }, kPostingBytes, 800, 10,
         "block size below 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sample for each case, so that one case's damage does not carry over to the next.
        std::string bytes = Sample();
        c.damage(bytes);
        std::string why;
        const auto f = SkipFile::Parse(Bytes(bytes), c.posting_bytes, &why);
        if (c.parse_error) {
            EXPECT_FALSE(f);
            EXPECT_EQ(why, c.parse_error);
            continue;
        }
        ASSERT_TRUE(f) << why;
        EXPECT_FALSE(f->find(c.offset, c.count));
    }
}

TEST(SkipFile, NameReplacesTheExtensionInTheNamesCase) {
    // A dot in a directory name does not count as an extension: a.b/POST has .SKP added at its
    // end. A name without an extension gets capitals, even under a lower case directory, and the
    // mixed .Pst becomes .skp.
    const std::pair<const char*, const char*> cases[] = {
        {"\\BENCH.PST", "\\BENCH.SKP"}, {"db/x.pst", "db/x.skp"}, {"NOEXT", "NOEXT.SKP"},
        {"a.b/POST", "a.b/POST.SKP"},   {"C:\\DB\\F.PST", "C:\\DB\\F.SKP"}, {"db/Mixed.Pst", "db/Mixed.skp"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(SkipFileName(in), want) << in;
}

// The order key: record address, then word position, then record length, each field in
// its own bits whatever the others hold.
TEST(SkipFile, OrderKeyIsAddressThenPositionThenLength) {
    // Each field is tried alone with 1 and with all its bits set, which would show a field
    // spilling into its neighbour or a sign being extended. The entry with mixed digits must give
    // 0x123456789ABCDEF0.
    const dk::HitEntry entries[] = {{0, 0, 0},           {1, 0, 0},          {0, 1, 0},      {0, 0, 1},
                                    {0xFFFFFFFFu, 0, 0}, {0, 0xFFFF, 0},     {0, 0, 0xFFFF}, {0x12345678u, 0x9ABC, 0xDEF0},
                                    {0xFFFFFFFFu, 0xFFFF, 0xFFFF}};
    for (const dk::HitEntry& e : entries) {
        SCOPED_TRACE(testing::Message() << e.RecordAddr << "/" << e.WordPos << "/" << e.RecordLen);
        // The address is widened before the shift, since moving it up by 32 needs a 64-bit value.
        EXPECT_EQ(PostingOrderKey(e), (uint64_t{e.RecordAddr} << 32) | (uint64_t{e.WordPos} << 16) | e.RecordLen);
    }
}

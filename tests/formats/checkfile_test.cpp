// The check file's format and its CRC-32C: known values, the processor's instruction
// against the table, parts made in pieces as in one, and every damage to the file refused.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/checkfile.h"
#include "formats/crc32c.h"

namespace {

using dk::fmt::CheckedFile;
using dk::fmt::CheckFile;
using dk::fmt::CheckPartEntry;

// The span only points into the string, so the string must outlive it. A temporary such as
// Bytes(std::string(952, 'p')) is good only until the end of the full expression that uses it.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(Crc32c, KnownValues) {
    struct Case {
        std::string text;
        uint32_t crc;
    };
    // Nothing gives 0, yet 32 zero bytes do not, so a version that starts its register at 0 passes
    // the first case and fails the fourth.
    const Case cases[] = {
        {"", 0x00000000},
        {"a", 0xC1D04330},
        {"123456789", 0xE3069283},
        {std::string(32, '\0'), 0x8A9136AA},
        {std::string(32, '\xFF'), 0x62A8AB43},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dk::fmt::Crc32c(Bytes(c.text)), c.crc) << '"' << c.text << '"';
        EXPECT_EQ(dk::fmt::Crc32cPortable(Bytes(c.text)), c.crc) << '"' << c.text << '"';
    }
}

TEST(Crc32c, InstructionAndTableAgreeAndExtend) {
    std::mt19937 rng(3);
    // The furthest read ends at 8 + 4990 = 4998, inside the 5000 bytes. A larger offset or length
    // needs a longer string, because subspan past the end is undefined.
    std::string data(5000, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    for (size_t from : {0, 1, 3, 7, 8}) {
        for (size_t n : {0, 1, 7, 8, 9, 63, 64, 1000, 4990}) {
            const auto piece = Bytes(data).subspan(from, n);
            EXPECT_EQ(dk::fmt::Crc32c(piece), dk::fmt::Crc32cPortable(piece)) << from << " " << n;
            // In two pieces, the second continuing from the first.
            const size_t cut = n / 3;
            // The second argument is the finished CRC of the first piece, not a raw register. For
            // n = 1000 the pieces are 333 and 667 bytes; for n = 0 or 1 the cut is 0, so this also
            // checks that continuing from an empty piece equals starting afresh.
            EXPECT_EQ(dk::fmt::Crc32c(piece.subspan(cut), dk::fmt::Crc32c(piece.first(cut))), dk::fmt::Crc32c(piece));
        }
    }
}

// Every way the processor has gives the table's value, at every length about the folding's
// steps (128 and 256 bytes) and from any alignment and register.
TEST(Crc32c, EveryWayAgrees) {
    using dk::fmt::Crc32cWay;
    std::mt19937 rng(5);
    // Long enough for the last offset and length together, 63 + 2900 = 2963.
    std::string data(3000, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    size_t compared = 0;
    for (const Crc32cWay way : {Crc32cWay::Instruction, Crc32cWay::Folded}) {
        for (size_t from : {0, 1, 5, 8, 63}) {
            for (size_t n : {0, 1, 15, 127, 128, 255, 256, 257, 383, 384, 1024, 1031, 2048, 2900}) {
                // 0 stands for a fresh start; the other value checks that a way takes up a CRC
                // carried over from earlier bytes.
                for (uint32_t crc : {0u, 0xDEADBEEFu}) {
                    const auto piece = Bytes(data).subspan(from, n);
                    const auto got = dk::fmt::Crc32cBy(way, piece, crc);
                    if (!got) continue;  // the processor lacks this way
                    ++compared;
                    EXPECT_EQ(*got, dk::fmt::Crc32cPortable(piece, crc)) << int(way) << " " << from << " " << n;
                }
            }
        }
    }
    // A way the processor lacks is skipped without failing, so the report carries the number of
    // comparisons made: 280 (2 ways, 5 offsets, 14 lengths, 2 starting values) when both ways
    // exist.
    RecordProperty("compared", static_cast<int>(compared));
}

TEST(Crc32c, ThreeAtOnceAsOneByOne) {
    // Three stretches of 1100 bytes lie end to end. The pattern repeats every 256 bytes and 1100
    // is not a multiple of that, so the stretches differ and results stored in the wrong order
    // would show.
    std::string data(3 * 1100, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    for (size_t n : {0, 1, 8, 13, 1024, 1100}) {
        uint32_t three[3];
        dk::fmt::Crc32cOfThree(p, p + 1100, p + 2200, n, three);
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(three[k], dk::fmt::Crc32cPortable({p + k * 1100, n})) << n << " " << k;
    }
}

// The new extension follows the case of the name: capitals after BENCH.PST, small letters after
// post.dat. A name without an extension has it appended.
TEST(CheckFileName, ReplacesTheExtension) {
    EXPECT_EQ(dk::fmt::CheckFileName("E:\\DB\\BENCH.PST"), "E:\\DB\\BENCH.CRC");
    EXPECT_EQ(dk::fmt::CheckFileName("post.dat"), "post.crc");
    EXPECT_EQ(dk::fmt::CheckFileName("E:\\POSTINGS"), "E:\\POSTINGS.CRC");
}

// A part's CRCs are the same whether its bytes come at once or in pieces.
TEST(CheckPartEntry, PiecesGiveTheBlocksOfTheWhole) {
    std::string data(10000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
    // 10000 bytes in blocks of 1024 make nine full blocks, 9216 bytes, and a last one of 784,
    // hence the ten CRCs expected below.
    CheckPartEntry whole(CheckedFile::Postings, 1024, 0);
    whole.add(Bytes(data));
    EXPECT_EQ(whole.length, data.size());
    ASSERT_EQ(whole.crcs.size(), 10u);
    // The short last block is summed over its own 784 bytes, with no padding to 1024.
    EXPECT_EQ(whole.crcs[9], dk::fmt::Crc32c(Bytes(data).subspan(9216)));
    // These sizes are multiples of the block, so each add but the last ends on a block boundary.
    for (size_t piece : {1024, 2048, 4096}) {
        CheckPartEntry e(CheckedFile::Postings, 1024, 0);
        for (size_t at = 0; at < data.size(); at += piece) e.add(Bytes(data).subspan(at, std::min(piece, data.size() - at)));
        EXPECT_EQ(e.crcs, whole.crcs) << piece;
        EXPECT_EQ(e.length, whole.length);
    }
    // With 700 bytes at a time the first add leaves a block open and the second must close it with
    // 324 bytes, so the entry has to carry an unfinished CRC from one add to the next.
    CheckPartEntry uneven(CheckedFile::Postings, 1024, 0);  // pieces that cut blocks
    for (size_t at = 0; at < data.size(); at += 700) uneven.add(Bytes(data).subspan(at, std::min<size_t>(700, data.size() - at)));
    EXPECT_EQ(uneven.crcs, whole.crcs);
}

// Both tests below depend on these exact parts: RoundTrip on their lengths, RefusesEveryDamage on
// the part count and on fixed byte positions in the encoded file.
std::string SampleFile() {
    std::vector<CheckPartEntry> parts;
    parts.emplace_back(CheckedFile::Postings, 1024, 0);
    parts.back().add(Bytes(std::string(3000, 'p')));
    parts.emplace_back(CheckedFile::Level3, 60, 120);
    parts.back().add(Bytes(std::string(60, 'x')));
    parts.emplace_back(CheckedFile::YearTable, 65536, 0);  // an empty part: no CRC
    return dk::fmt::EncodeCheckFile(parts);
}

TEST(CheckFile, RoundTrip) {
    const std::string file = SampleFile();
    const auto f = CheckFile::Parse(Bytes(file));
    ASSERT_TRUE(f);
    ASSERT_EQ(f->parts(), 3u);
    // A range inside a part is enough for covering: 2000 + 1000 ends exactly at the part's 3000
    // bytes, while 1001 runs one byte past and finds nothing.
    const auto p = f->covering(CheckedFile::Postings, 2000, 1000);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->blocks(), 3u);
    // The last block holds what two full ones leave: 3000 - 2 * 1024 = 952.
    EXPECT_EQ(p->block_length(2), 952u);
    EXPECT_EQ(p->crc(2), dk::fmt::Crc32c(Bytes(std::string(952, 'p'))));
    EXPECT_FALSE(f->covering(CheckedFile::Postings, 2000, 1001));
    EXPECT_FALSE(f->covering(CheckedFile::Level2, 0, 1));
    // Unlike covering, find wants the part's own start and length, so 61 in place of 60 is refused
    // below.
    const auto l3 = f->find(CheckedFile::Level3, 120, 60);
    ASSERT_TRUE(l3);
    EXPECT_EQ(l3->crc(0), dk::fmt::Crc32c(Bytes(std::string(60, 'x'))));
    EXPECT_FALSE(f->find(CheckedFile::Level3, 120, 61));
    EXPECT_EQ(f->find(CheckedFile::YearTable, 0, 0)->blocks(), 0u);
}

TEST(CheckFile, RefusesEveryDamage) {
    const std::string good = SampleFile();
    struct Case {
        const char* name;
        void (*damage)(std::string&);
        const char* why;
    };
    // The expected reasons also fix the order of the checks: magic, then size against the counts,
    // then the CRC. A cut file would fail its CRC too, but must be reported for its size. Flipping
    // a bit with ^= 1 changes the byte whatever it held.
    const Case cases[] = {
        {"empty", [](std::string& s) { s.clear(); }, "not a check file"},
        {"a bad magic", [](std::string& s) { s[7] = '2'; }, "not a check file"},
        {"cut", [](std::string& s) { s.resize(s.size() - 4); }, "its size does not match its counts"},
        {"longer", [](std::string& s) { s += "abcd"; }, "its size does not match its counts"},
        {"more parts", [](std::string& s) { s[8] = 4; }, "its size does not match its counts"},
        {"a CRC flipped", [](std::string& s) { s[s.size() - 1] ^= 1; }, "its own CRC does not match"},
        {"a part's length changed", [](std::string& s) { s[32 + 16] ^= 1; }, "its own CRC does not match"},
        {"its own CRC changed", [](std::string& s) { s[12] ^= 1; }, "its own CRC does not match"},
    };
    for (const Case& c : cases) {
        std::string s = good;
        c.damage(s);
        std::string why;
        EXPECT_FALSE(CheckFile::Parse(Bytes(s), &why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

}  // namespace

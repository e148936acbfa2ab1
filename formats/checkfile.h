// The check file (the posting file's name with its extension replaced by ".CRC"): an
// optional companion of the database files that holds a CRC-32C of every block of the
// parts a search or a term lookup reads, so that a damaged byte is noticed where it is
// read. Every build writes it, and delvekit-build checksums adds it to an older database.
//
// A part is a stretch of one file cut into blocks of a fixed size (the last may be
// shorter): the whole posting file in blocks of 1 KiB, the whole level-2 file in blocks of
// 2 KiB (the term blocks of an index are whole blocks of its part), each index's run of
// level-3 entries as one block, the year table's header as one block and its records in
// blocks of 64 KiB, the whole skip file in blocks of 4 KiB (a check file made before the
// skip file was covered has no part for it, and still reads).
//
// Layout, all integers little-endian:
//   0   8 bytes  magic "DKCHECK1"
//   8   u32      number of parts P
//   12  u32      CRC-32C of every byte after the header
//   16  u64      number of block CRCs C
//   24  u64      zero
//   32  P x 32   parts: u32 file (0 posting file, 1 level-2 file, 2 level-3 file, 3 year
//                table, 4 skip file), u32 block size in bytes (at least 1), u64 offset of
//                the part in its file, u64 its length in bytes, u64 index of its first
//                block CRC (each part's CRCs follow the previous part's)
//   32+32P C x 4 the CRC-32C of each block, part by part
// The file is exactly 32 + 32 P + 4 C bytes; a part has ceil(length / block size) CRCs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dk::fmt {

inline constexpr char kCheckMagic[8] = {'D', 'K', 'C', 'H', 'E', 'C', 'K', '1'};
inline constexpr size_t kCheckHeaderBytes = 32;
inline constexpr size_t kCheckPartBytes = 32;
inline constexpr uint32_t kCheckPostingBlock = 1024;
inline constexpr uint32_t kCheckLevel2Block = 2048;
inline constexpr uint32_t kCheckYearBlock = 65536;
inline constexpr uint32_t kCheckSkipBlock = 4096;

enum class CheckedFile : uint32_t { Postings = 0, Level2 = 1, Level3 = 2, YearTable = 3, SkipFile = 4 };
inline constexpr uint32_t kCheckedFiles = 5;

// The check file's name for a posting file's name, as SkipFileName makes the skip file's.
std::string CheckFileName(const std::string& posting_name);

// One part as the writer gives it: its block CRCs, made from its bytes as they come.
struct CheckPartEntry {
    CheckPartEntry(CheckedFile f, uint32_t block_bytes, uint64_t at) : file(f), block(block_bytes), offset(at) {}
    CheckedFile file = CheckedFile::Postings;
    uint32_t block = kCheckPostingBlock;
    uint64_t offset = 0;
    uint64_t length = 0;
    std::vector<uint32_t> crcs;
    // Appends bytes that follow those already given (every piece but the last a whole
    // number of blocks).
    void add(std::span<const uint8_t> bytes);

private:
    uint64_t pending_ = 0;  // bytes of the last, unfinished block
};

std::string EncodeCheckFile(const std::vector<CheckPartEntry>& parts);

// One part of a parsed file; its CRCs are read from the file's bytes as needed.
struct CheckPart {
    CheckedFile file = CheckedFile::Postings;
    uint32_t block = 0;
    uint64_t offset = 0;
    uint64_t length = 0;
    std::span<const uint8_t> crcs;  // 4 bytes per block
    [[nodiscard]] uint64_t blocks() const { return crcs.size() / 4; }
    // Block j (j < blocks()): its CRC, where it starts in the file and its length.
    [[nodiscard]] uint32_t crc(uint64_t j) const {
        uint32_t v = 0;
        std::memcpy(&v, crcs.data() + j * 4, 4);
        return v;
    }
    [[nodiscard]] uint64_t block_offset(uint64_t j) const { return offset + j * block; }
    [[nodiscard]] uint64_t block_length(uint64_t j) const {
        return std::min<uint64_t>(block, length - j * block);
    }
    // Whether bytes [from, from + n) of the file lie inside the part.
    [[nodiscard]] bool holds(uint64_t from, uint64_t n) const {
        return from >= offset && from - offset <= length && n <= length - (from - offset);
    }
};

// A view over a check file's bytes (which must outlive it).
class CheckFile {
public:
    // Nothing, with the reason in *why, when the bytes are not a whole, sound check file.
    // Without own_crc, the file's own CRC (of every byte after the header) is left to
    // own_crc_matches(): a search then touches only the CRCs of the blocks it reads, and a
    // damaged CRC can only make a read fail, never pass a damaged block.
    static std::optional<CheckFile> Parse(std::span<const uint8_t> bytes, std::string* why = nullptr,
                                          bool own_crc = true);
    // Whether the file's own CRC matches its bytes.
    [[nodiscard]] bool own_crc_matches() const;
    [[nodiscard]] uint32_t parts() const { return parts_; }
    [[nodiscard]] CheckPart part(uint32_t k) const;  // k < parts()
    // The part of that file that holds bytes [from, from + n) (the first one, when parts
    // overlap); nothing when none does.
    [[nodiscard]] std::optional<CheckPart> covering(CheckedFile file, uint64_t from, uint64_t n) const;
    // The part of that file that starts at offset (the first one).
    [[nodiscard]] std::optional<CheckPart> starting(CheckedFile file, uint64_t offset) const;
    // The part of that file that starts at offset with that length exactly.
    [[nodiscard]] std::optional<CheckPart> find(CheckedFile file, uint64_t offset, uint64_t length) const;

private:
    std::span<const uint8_t> bytes_;
    uint32_t parts_ = 0;
};

}  // namespace dk::fmt

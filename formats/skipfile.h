// The skip file (the posting file's name with its extension replaced by ".SKP"): an
// optional companion of the posting file that lets a search find a record in a long
// posting list without reading the whole list.
//
// For every list it names, it promises that the list's postings are in sorted order
// (ascending by record, then by word position and record length) and gives the record
// address of every block's first posting (a block is `block` postings; the last block
// of a list may be shorter). A list it does not name is read whole, as without the file.
//
// Layout, all integers little-endian:
//   0   8 bytes  magic "DKSKIP1\n"
//   8   u64      size in bytes of the posting file it was made for
//   16  u32      postings per block (at least 2)
//   20  u32      number of lists L
//   24  u32      number of block starts S
//   28  u32      zero
//   32  L x 16   lists, ascending by offset: u64 byte offset of the list's first posting
//                in the posting file, u32 number of postings, u32 index of its first
//                block start; each list's block starts follow the previous list's
//   32+16L S x 4 block starts: the record address of each block's first posting
// The file is exactly 32 + 16 L + 4 S bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/entries.h"

namespace dk::fmt {

inline constexpr char kSkipMagic[8] = {'D', 'K', 'S', 'K', 'I', 'P', '1', '\n'};
inline constexpr size_t kSkipHeaderBytes = 32;
inline constexpr size_t kSkipListBytes = 16;
inline constexpr uint32_t kSkipBlock = 128;        // postings per block the builder writes
inline constexpr uint32_t kSkipMinPostings = 4096;  // shorter lists are cheap to read whole

// The order the file promises for a list's postings: by record address, then word
// position, then record length (equal keys are identical postings).
inline uint64_t PostingOrderKey(const HitEntry& e) {
    if constexpr (std::endian::native == std::endian::little) {
        // The entry as one word (length, position, address from the top): the address
        // moved up, position and length swapped below it. Fewer steps in the hot loops.
        uint64_t v = 0;
        std::memcpy(&v, &e, sizeof v);
        return (v << 32) | std::rotl(static_cast<uint32_t>(v >> 32), 16);
    }
    return (uint64_t{e.RecordAddr} << 32) | (uint32_t{e.WordPos} << 16) | e.RecordLen;
}

// The number of blocks of a list of count postings.
inline uint64_t SkipBlocks(uint32_t count, uint32_t block) { return (uint64_t{count} + block - 1) / block; }

// The skip file's name for a posting file's name (DOS or host path): its extension
// replaced by "SKP" in the case of the name's last letter, or ".SKP" added when it has none.
std::string SkipFileName(const std::string& posting_name);

// One list as the writer gives it: where it is and the record address of the first
// posting of each of its blocks (ceil(count / block) of them).
struct SkipListEntry {
    uint64_t offset = 0;
    uint32_t count = 0;
    std::vector<uint32_t> block_starts;
};

// The whole file; lists must be ascending by offset.
std::string EncodeSkipFile(uint64_t posting_bytes, uint32_t block, const std::vector<SkipListEntry>& lists);

// One list of a parsed file; starts are read from the file's bytes as needed.
struct SkipList {
    uint64_t offset = 0;
    uint32_t count = 0;
    uint32_t block = 0;
    std::span<const uint8_t> starts;  // 4 bytes per block
    uint64_t entry_offset = 0;        // where the list's entry lies in the file
    [[nodiscard]] size_t blocks() const { return starts.size() / 4; }
    // j < blocks(); read in place (little-endian, as the file is).
    [[nodiscard]] uint32_t start(size_t j) const {
        uint32_t v = 0;
        std::memcpy(&v, starts.data() + j * 4, 4);
        return v;
    }
};

// A view over a skip file's bytes (which must outlive it).
class SkipFile {
public:
    // Nothing, with the reason in *why, when the bytes are not a whole skip file for a
    // posting file of posting_bytes bytes.
    static std::optional<SkipFile> Parse(std::span<const uint8_t> bytes, uint64_t posting_bytes,
                                         std::string* why = nullptr);
    // The list that starts at offset and has exactly count postings, with its block starts
    // checked (inside the file, one per block, never descending); nothing when the file
    // names no such list or its entry is damaged.
    [[nodiscard]] std::optional<SkipList> find(uint64_t offset, uint32_t count) const;
    [[nodiscard]] uint32_t block() const { return block_; }
    [[nodiscard]] uint32_t lists() const { return lists_; }
    // List k (k < lists()) as stored, unchecked beyond lying inside the file (the checker).
    struct Stored {
        uint64_t offset;
        uint32_t count;
        uint32_t first_start;
    };
    [[nodiscard]] Stored stored(uint32_t k) const;
    [[nodiscard]] uint32_t start_count() const { return starts_; }
    [[nodiscard]] uint32_t stored_start(uint32_t i) const;  // i < start_count()

private:
    std::span<const uint8_t> bytes_;
    uint32_t block_ = 0, lists_ = 0, starts_ = 0;
};

}  // namespace dk::fmt

/*
 * Writes and reads a file of CRC-32C values that cover parts of other files block by block. It
 * holds a header, a table of parts, and then the CRCs of all parts in one list. CheckPartEntry
 * gathers a part's CRCs as its bytes arrive, and EncodeCheckFile lays the finished parts out.
 * Parse tests the counts and the table before it gives out a CheckFile, and part and the lookups
 * rely on that. CheckFile and the parts it returns only view the bytes given to Parse, so that
 * buffer must outlive them.
 */
#include "formats/checkfile.h"

#include <algorithm>

#include "formats/crc32c.h"
#include "formats/entries.h"
#include "formats/skipfile.h"

namespace dk::fmt {

namespace {


// Rounds up, so a short last block counts: 10,000 bytes in blocks of 4,096 make 3, and a length of
// 0 makes none. The block size must not be 0.
uint64_t BlocksOf(uint64_t length, uint32_t block) { return length / block + (length % block != 0 ? 1 : 0); }

}  // namespace

std::string CheckFileName(const std::string& posting_name) {
    std::string name = SkipFileName(posting_name);  // the same stem and case, ".SKP" or ".skp"
    // The case of the last letter decides the case of the whole new extension.
    const bool lower = name.back() == 'p';
    name.replace(name.size() - 3, 3, lower ? "crc" : "CRC");
    return name;
}

// The bytes may come in pieces cut anywhere, and the CRCs are the same as for one call. pending_
// is the number of bytes in the unfinished last block, 0 at a block's end.
void CheckPartEntry::add(std::span<const uint8_t> bytes) {
    // An unfinished block goes on with the first bytes given.
    if (pending_ > 0 && !bytes.empty()) {
        // With blocks of 4,096, 1,000 bytes pending and 5,000 given, 3,096 finish the open block
        // by carrying on its CRC. The other 1,904 start a new one and are left pending.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(block - pending_, bytes.size()));
        crcs.back() = Crc32c(bytes.first(take), crcs.back());
        pending_ = (pending_ + take) % block;
        bytes = bytes.subspan(take);
        length += take;
    }
    for (size_t at = 0; at < bytes.size(); at += block) {
        const size_t n = std::min<size_t>(block, bytes.size() - at);
        crcs.push_back(Crc32c(bytes.subspan(at, n)));
        pending_ = n % block;
    }
    length += bytes.size();
}

std::string EncodeCheckFile(const std::vector<CheckPartEntry>& parts) {
    std::string body;
    uint64_t first = 0;
    for (const CheckPartEntry& p : parts) {
        Put32(body, static_cast<uint32_t>(p.file));
        Put32(body, p.block);
        Put64(body, p.offset);
        Put64(body, p.length);
        // The place of the part's first CRC in the common list: parts with 3 and 2 CRCs get 0 and
        // 3, and the header's total is 5.
        Put64(body, first);
        first += p.crcs.size();
    }
    for (const CheckPartEntry& p : parts)
        for (const uint32_t c : p.crcs) Put32(body, c);
    std::string out(kCheckMagic, sizeof kCheckMagic);
    Put32(out, static_cast<uint32_t>(parts.size()));
    // This CRC covers the table and the list, not the header.
    Put32(out, Crc32c({reinterpret_cast<const uint8_t*>(body.data()), body.size()}));
    Put64(out, first);
    Put64(out, 0);
    return out + body;
}

bool CheckFile::own_crc_matches() const {
    return Crc32c(bytes_.subspan(kCheckHeaderBytes)) == *Get32(bytes_, 12);
}

// Returns nothing on failure, with the reason in why unless that is null. With own_crc false the
// contents are not tested against the file's CRC, only the structure.
std::optional<CheckFile> CheckFile::Parse(std::span<const uint8_t> bytes, std::string* why, bool own_crc) {
    const auto fail = [why](const char* reason) -> std::optional<CheckFile> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (bytes.size() < kCheckHeaderBytes || std::memcmp(bytes.data(), kCheckMagic, sizeof kCheckMagic) != 0)
        return fail("not a check file");
    CheckFile f;
    f.bytes_ = bytes;
    f.parts_ = *Get32(bytes, 8);
    const uint64_t crcs = *Get64(bytes, 16);
    const uint64_t want = kCheckHeaderBytes + uint64_t{f.parts_} * kCheckPartBytes;
    // Bounding crcs by the file's size first keeps crcs * 4 from overflowing in the second test.
    if (crcs > bytes.size() / 4 || bytes.size() != want + crcs * 4) return fail("its size does not match its counts");
    if (own_crc && !f.own_crc_matches()) return fail("its own CRC does not match");
    uint64_t first = 0;
    for (uint32_t k = 0; k < f.parts_; ++k) {
        const size_t at = kCheckHeaderBytes + size_t{k} * kCheckPartBytes;
        const uint32_t file = *Get32(bytes, at), block = *Get32(bytes, at + 4);
        const uint64_t offset = *Get64(bytes, at + 8), length = *Get64(bytes, at + 16);
        if (file >= kCheckedFiles || block == 0) return fail("a part names no file or has no block size");
        if (offset > UINT64_MAX - length) return fail("a part passes the largest file");
        // Each part must begin where the one before ended, so the CRC lists can neither overlap
        // nor leave gaps.
        if (Get64(bytes, at + 24) != first) return fail("a part's CRCs do not follow the part before");
        first += BlocksOf(length, block);
        if (first > crcs) return fail("its parts need more CRCs than it holds");
    }
    if (first != crcs) return fail("its parts need fewer CRCs than it holds");
    return f;
}

// k must be below the number of parts; it isn't tested here. The part's crcs are still raw bytes,
// four for each block.
CheckPart CheckFile::part(uint32_t k) const {
    const size_t at = kCheckHeaderBytes + size_t{k} * kCheckPartBytes;
    CheckPart p;
    p.file = static_cast<CheckedFile>(*Get32(bytes_, at));
    p.block = *Get32(bytes_, at + 4);
    p.offset = *Get64(bytes_, at + 8);
    p.length = *Get64(bytes_, at + 16);
    const size_t crc_base = kCheckHeaderBytes + size_t{parts_} * kCheckPartBytes;
    p.crcs = bytes_.subspan(crc_base + static_cast<size_t>(*Get64(bytes_, at + 24)) * 4,
                            static_cast<size_t>(BlocksOf(p.length, p.block)) * 4);
    return p;
}

// Gives the first fitting part in table order. A range that runs over two parts is not pieced
// together and finds nothing.
std::optional<CheckPart> CheckFile::covering(CheckedFile file, uint64_t from, uint64_t n) const {
    for (uint32_t k = 0; k < parts_; ++k) {
        const CheckPart p = part(k);
        if (p.file == file && p.holds(from, n)) return p;
    }
    return std::nullopt;
}

std::optional<CheckPart> CheckFile::starting(CheckedFile file, uint64_t offset) const {
    for (uint32_t k = 0; k < parts_; ++k) {
        const CheckPart p = part(k);
        if (p.file == file && p.offset == offset) return p;
    }
    return std::nullopt;
}

// Unlike starting, this wants the same length too: a part of 8,192 bytes is not found when 4,096
// are asked for at its offset.
std::optional<CheckPart> CheckFile::find(CheckedFile file, uint64_t offset, uint64_t length) const {
    for (uint32_t k = 0; k < parts_; ++k) {
        const CheckPart p = part(k);
        if (p.file == file && p.offset == offset && p.length == length) return p;
    }
    return std::nullopt;
}

}  // namespace dk::fmt

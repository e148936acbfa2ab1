/*
 * Writes a skip file from its lists and reads one back in place, without copying the directory or
 * the block starts. Parse checks the header and the exact total size, which is what lets stored
 * and stored_start dereference their reads without a test as long as the index is below its count.
 * Directory entries are checked later, in find, and only the one asked for, so Parse accepts a
 * file whose entries are damaged.
 */
#include "formats/skipfile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "formats/entries.h"

namespace dk::fmt {

namespace {


}  // namespace

std::string SkipFileName(const std::string& posting_name) {
    const size_t sep = posting_name.find_last_of("/\\:");
    const size_t base = sep == std::string::npos ? 0 : sep + 1;
    const size_t dot = posting_name.find_last_of('.');
    // A dot in a directory name or at the start of the base name makes no extension: "a.b/POST"
    // has its dot at 1 and its base at 4, and becomes "a.b/POST.SKP".
    const bool has_ext = dot != std::string::npos && dot > base;
    const std::string stem = has_ext ? posting_name.substr(0, dot) : posting_name;
    bool lower = false;
    // The extension's letters count too, and digits are passed over: "POST.d01" takes its case
    // from the "d" and gives "POST.skp". A base name without letters gets ".SKP".
    for (size_t i = posting_name.size(); i > base; --i) {
        const auto c = static_cast<unsigned char>(posting_name[i - 1]);
        if (std::isalpha(c)) {
            lower = std::islower(c) != 0;
            break;
        }
    }
    return stem + (lower ? ".skp" : ".SKP");
}

std::string EncodeSkipFile(uint64_t posting_bytes, uint32_t block, const std::vector<SkipListEntry>& lists) {
    std::string out(kSkipMagic, sizeof kSkipMagic);
    Put64(out, posting_bytes);
    Put32(out, block);
    Put32(out, static_cast<uint32_t>(lists.size()));
    uint64_t starts = 0;
    for (const SkipListEntry& l : lists) starts += l.block_starts.size();
    Put32(out, static_cast<uint32_t>(starts));
    Put32(out, 0);
    // Running index of each list's first block start: lists of 3 and 2 blocks get 0 and 3. The
    // starts must then be written in the same list order.
    uint64_t first = 0;
    for (const SkipListEntry& l : lists) {
        Put64(out, l.offset);
        Put32(out, l.count);
        Put32(out, static_cast<uint32_t>(first));
        first += l.block_starts.size();
    }
    for (const SkipListEntry& l : lists)
        for (const uint32_t s : l.block_starts) Put32(out, s);
    return out;
}

std::optional<SkipFile> SkipFile::Parse(std::span<const uint8_t> bytes, uint64_t posting_bytes, std::string* why) {
    const auto fail = [why](const char* reason) -> std::optional<SkipFile> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (bytes.size() < kSkipHeaderBytes || std::memcmp(bytes.data(), kSkipMagic, sizeof kSkipMagic) != 0)
        return fail("not a skip file");
    SkipFile f;
    f.bytes_ = bytes;
    f.block_ = *Get32(bytes, 16);
    f.lists_ = *Get32(bytes, 20);
    f.starts_ = *Get32(bytes, 24);
    if (Get64(bytes, 8) != posting_bytes) return fail("made for a posting file of another size");
    if (f.block_ < 2) return fail("block size below 2");
    // Summed in 64 bits, so large counts cannot wrap to a matching size. 2 lists with 5 starts
    // need 32 + 32 + 20 = 84 bytes.
    const uint64_t want = kSkipHeaderBytes + uint64_t{f.lists_} * kSkipListBytes + uint64_t{f.starts_} * 4;
    if (bytes.size() != want) return fail("its size does not match its counts");
    return f;
}

SkipFile::Stored SkipFile::stored(uint32_t k) const {
    const size_t at = kSkipHeaderBytes + size_t{k} * kSkipListBytes;
    return {*Get64(bytes_, at), *Get32(bytes_, at + 8), *Get32(bytes_, at + 12)};
}

uint32_t SkipFile::stored_start(uint32_t i) const {
    return *Get32(bytes_, kSkipHeaderBytes + size_t{lists_} * kSkipListBytes + size_t{i} * 4);
}

std::optional<SkipList> SkipFile::find(uint64_t offset, uint32_t count) const {
    // Binary search by offset; whatever it lands on is checked before it is used, so a
    // damaged directory can only make a list look absent.
    uint32_t lo = 0, hi = lists_;
    // Ends at the first entry whose offset is not below the one sought, or at lists_ when there is
    // none, which must not be read.
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (stored(mid).offset < offset) lo = mid + 1;
        else hi = mid;
    }
    if (lo == lists_) return std::nullopt;
    const Stored s = stored(lo);
    if (s.offset != offset || s.count != count || count == 0) return std::nullopt;
    const uint64_t blocks = SkipBlocks(count, block_);
    // The first test keeps the subtraction from wrapping. With 128 postings a block, 300 postings
    // need 3 starts; an entry at index 8 of 10 has 2 left and is refused.
    if (s.first_start > starts_ || starts_ - s.first_start < blocks) return std::nullopt;
    SkipList list{offset, count, block_,
                  bytes_.subspan(kSkipHeaderBytes + size_t{lists_} * kSkipListBytes + size_t{s.first_start} * 4,
                                 static_cast<size_t>(blocks) * 4),
                  kSkipHeaderBytes + uint64_t{lo} * kSkipListBytes};
    uint32_t descents = 0;  // without branches: a sound file has none
    // Equal neighbours pass, since one record's postings may cross a block boundary.
    for (size_t j = 1; j < list.blocks(); ++j) descents |= static_cast<uint32_t>(list.start(j) < list.start(j - 1));
    if (descents != 0) return std::nullopt;
    return list;
}

}  // namespace dk::fmt

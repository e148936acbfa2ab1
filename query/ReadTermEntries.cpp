/*
 * Reads a run of level-2 entries and hands them over only once they have passed the bounds, the
 * database's check file, decoding and the tests on each entry. The first test that does not hold
 * puts its reason in TW.problem and returns false. The limits come from TW and from Index at
 * TW.ndx, so both must describe the open index before ReadTermEntries is called.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "query/termwindow.h"
#include "session/databasechecks.h"

namespace dk {

namespace {
IndexReads reads;

bool Fail(const char* what) {
    TW.problem = std::string(what);
    return false;
}
}  // namespace

IndexReads TermWindowReads() { return reads; }
void CountDirectoryRead() { ++reads.directory; }

std::string_view TermText(const char* term, size_t size) {
    return {term, strnlen(term, size)};
}

bool ReadTermEntries(uint32_t addr, int32_t count, LV2Struct* out) {
    plat::File& lv2 = DBFile[kLevel2File];
    if (count < 1 || count > kLV2Entries) return Fail("A TERM BLOCK HAS AN IMPOSSIBLE SIZE");
    const size_t n = static_cast<size_t>(count);
    const int64_t bytes = static_cast<int64_t>(n * fmt::kLevel2EntryBytes);
    if (static_cast<int64_t>(addr) + bytes > TW.lv2_size)
        return Fail("A TERM BLOCK DOES NOT FIT ITS FILE");
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    // Entries are decoded and tested here, so out stays unchanged on every failure.
    std::vector<LV2Struct> block(n);
    ++reads.blocks;
    if (!lv2.seek(addr) || lv2.read(raw.data(), raw.size()) != raw.size())
        return Fail("CANNOT READ THE TERM FILE");
    // The block against the database's check file, when it has one.
    if (const auto problem = VerifyDatabaseBlocks(fmt::CheckedFile::Level2, addr, raw)) {
        TW.problem = *problem;
        return false;
    }
    if (!fmt::DecodeLevel2Block(raw, block)) return Fail("CANNOT READ THE TERM FILE");
    const int64_t postings_end = TW.postings_size;
    const int64_t offset = Index[static_cast<size_t>(TW.ndx)].MainOffset;
    for (const LV2Struct& e : block) {
        bool terminated = false;
        fmt::EntryTerm(e, &terminated);
        if (!terminated) return Fail("A TERM WITHOUT ITS END MARK");
        // LV1Addr counts from the index's MainOffset; postings that end exactly at the file's size
        // still fit.
        if (offset + e.LV1Addr + static_cast<int64_t>(e.Count) * static_cast<int64_t>(fmt::kHitEntryBytes) > postings_end)
            return Fail("A TERM'S POSTINGS LIE BEYOND THE POSTING FILE");
    }
    std::copy(block.begin(), block.end(), out);
    return true;
}

}  // namespace dk

/*
 * Loads a run of term entries and hands them over only once all of them pass the checks. On
 * failure TW.problem holds the reason and out keeps its old contents.
 */
#include <cstring>
#include <vector>

#include "gets/termwindow.h"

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
    // The view points into the caller's bytes; a field without a zero byte ends at size.
    return {term, strnlen(term, size)};
}

bool ReadTermEntries(uint32_t addr, int32_t count, LV2Struct* out) {
    plat::File& lv2 = DBFile[kLevel2File];
    if (count < 1 || count > kLV2Entries) return Fail("A TERM BLOCK HAS AN IMPOSSIBLE SIZE");
    // In 64 bits, so that addr + bytes cannot wrap past the size check.
    const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(LV2Struct));
    if (static_cast<int64_t>(addr) + bytes > TW.lv2_size)
        return Fail("A TERM BLOCK DOES NOT FIT ITS FILE");
    std::vector<LV2Struct> block(static_cast<size_t>(count));
    // Counted before the seek, so a failed read counts too.
    ++reads.blocks;
    if (!lv2.seek(addr) || lv2.read(block.data(), static_cast<size_t>(bytes)) !=
                               static_cast<size_t>(bytes))
        return Fail("CANNOT READ THE TERM FILE");
    const int64_t postings_end = TW.postings_size;
    const int64_t offset = Index[static_cast<size_t>(TW.ndx)].MainOffset;
    for (const LV2Struct& e : block) {
        if (std::memchr(e.Term, 0, sizeof e.Term) == nullptr)
            return Fail("A TERM WITHOUT ITS END MARK");
        // Offset 1000, LV1Addr 200 and Count 5 end at 1240, which may equal postings_end.
        if (offset + e.LV1Addr + static_cast<int64_t>(e.Count) * 8 > postings_end)
            return Fail("A TERM'S POSTINGS LIE BEYOND THE POSTING FILE");
    }
    std::memcpy(out, block.data(), static_cast<size_t>(bytes));
    return true;
}

}  // namespace dk

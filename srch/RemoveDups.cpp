// Compacts the final hit file in place to one entry per record (the first in sorted
// order) and loads the first entries of the result into the hit buffer. The file is not
// shortened: its first Hits entries are the result.
#include <limits>

#include "srch/srch_internal.h"

namespace dk {

namespace {

void LoadHitBuffer(plat::File& file, uint64_t count) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, kHitBufferEntries));
    HitBuffer.resize(n);
    if (n > 0 && (!file.seek(0) || file.read(HitBuffer.data(), n * sizeof(HitEntry)) !=
                                       n * sizeof(HitEntry))) {
        HitBuffer.clear();
        hitio::Fail(std::string("SEARCH FAILED: COULD NOT READ ") + Lfile);
    }
}

}  // namespace

int32_t RemoveDups() {
    plat::File file;
    if (!file.open(Lfile, "r+b")) hitio::Fail(std::string("SEARCH FAILED: COULD NOT OPEN ") + Lfile);
    const size_t io = sort_limits().io_entries;
    hitio::Block in_block(io), kept_block(io);
    HitEntry* in = in_block.data();
    HitEntry* kept = kept_block.data();
    int64_t read_at = 0, write_at = 0;
    uint64_t last = hitio::kNoKey, count = 0;
    for (;;) {
        PollWork();
        if (!file.seek(read_at)) hitio::Fail(std::string("SEARCH FAILED: COULD NOT READ ") + Lfile);
        const size_t bytes = file.read(in, io * sizeof(HitEntry));
        if (bytes < io * sizeof(HitEntry) && file.error())
            hitio::Fail(std::string("SEARCH FAILED: COULD NOT READ ") + Lfile);
        const size_t n = bytes / sizeof(HitEntry);
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) {
            if (in[i].RecordAddr != last) {
                kept[k++] = in[i];
                last = in[i].RecordAddr;
            }
        }
        // A block without repeats that has not moved is already where it belongs.
        if (k > 0 && !(k == n && write_at == read_at)) {
            if (!file.seek(write_at) || file.write(kept, k * sizeof(HitEntry)) !=
                                            k * sizeof(HitEntry))
                hitio::Fail(std::string("SEARCH FAILED: COULD NOT WRITE ") + Lfile);
        }
        read_at += static_cast<int64_t>(bytes);
        write_at += static_cast<int64_t>(k * sizeof(HitEntry));
        count += k;
        if (bytes < io * sizeof(HitEntry)) break;
    }
    if (!file.flush()) hitio::Fail(std::string("SEARCH FAILED: COULD NOT WRITE ") + Lfile);
    if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        hitio::Fail("SEARCH FAILED: MORE HITS THAN CAN BE COUNTED");
    LoadHitBuffer(file, count);
    return static_cast<int32_t>(count);
}

}  // namespace dk

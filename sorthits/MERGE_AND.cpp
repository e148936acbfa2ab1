// AND: the entries of the newest search set ("riteside.gbg") whose record occurs in the
// result so far ("leftside.gbg"); every entry of such a record is kept.
#include "sorthits/hitio.h"

namespace dk {

uint64_t MERGE_AND() {
    return hitio::LogicalMerge(Rfile, Lfile, [](hitio::HitCursor& in1, hitio::HitCursor& in2,
                                                hitio::HitWriter& out) {
        while (!in1.exhausted() && !in2.exhausted()) {
            const uint32_t k1 = in1.cur().RecordAddr, k2 = in2.cur().RecordAddr;
            if (k1 < k2) {
                in1.advance();
            } else if (k1 == k2) {
                out.put(in1.cur());
                in1.advance();
            } else {
                in2.advance();
            }
        }
    });
}

}  // namespace dk

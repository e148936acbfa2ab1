// OR: the entries of both lists. An entry of the result so far that meets an entry of the
// newest set with the same record is dropped and the newest set's entry written instead,
// so a record can appear twice in a row; the search removes such repeats at its end.
#include "sorthits/hitio.h"

namespace dk {

uint64_t MERGE_OR() {
    return hitio::LogicalMerge(Lfile, Rfile, [](hitio::HitCursor& in1, hitio::HitCursor& in2,
                                                hitio::HitWriter& out) {
        while (!in1.exhausted() && !in2.exhausted()) {
            const uint32_t k1 = in1.cur().RecordAddr, k2 = in2.cur().RecordAddr;
            if (k1 < k2) {
                out.put(in1.cur());
                in1.advance();
            } else if (k1 > k2) {
                out.put(in2.cur());
                in2.advance();
            } else {
                in1.advance();
                out.put(in2.cur());
                in2.advance();
            }
        }
        // One input is used up: the rest of the other follows as it stands.
        hitio::Drain(in1, out);
        hitio::Drain(in2, out);
    });
}

}  // namespace dk

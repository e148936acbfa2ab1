// Appends the sorted blocks of the first `type` work buffers to the temporary file as
// one run.
#include "srch/srch_internal.h"

namespace dk {

void BufMerge(int type) {
    srch::ShowStatus(srch::kMerging);
    srch::WorkArea& w = srch::Work();
    if (type >= 1 && type <= 3) {
        std::array<std::span<const HitEntry>, 3> runs{};
        for (int i = 0; i < type; ++i) runs[i] = {w.buf(i).data(), w.fill[i]};
        MERGE_BUFFERS(runs[0], runs[1], runs[2], w.buf(3).span(), srch::Options().first_per_record);
    }
    w.fill = {};
}

}  // namespace dk

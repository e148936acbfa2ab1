#include <algorithm>
#include <vector>

#include "query/termwindow.h"

namespace dk {

// One term down; past the window's last entry the upper block moves down and the next
// block is read above it.
Step StepTermDown() {
    if (TW.cur_term >= TW.tot_terms - 1) return Step::Stayed;
    if (TW.termnum == TW.terms_in_mem - 1) {
        const int32_t b = TW.cur_term / TW.top + 1;
        if (b >= TW.num_blocks) return Step::Stayed;
        const int32_t count = b == TW.num_blocks - 1 ? TW.end : TW.top;
        std::vector<LV2Struct> block(static_cast<size_t>(count));
        if (!ReadTermEntries(LV1Info[static_cast<size_t>(b)].Addr, count, block.data()))
            return Step::Failed;
        const auto upper = LV2Info.begin() + TW.top;
        std::copy(upper, upper + TW.top, LV2Info.begin());
        std::copy(block.begin(), block.end(), upper);
        TW.termnum = TW.top - 1;
        TW.terms_in_mem = TW.terms_in_mem - TW.top + count;
    }
    ++TW.termnum;
    ++TW.cur_term;
    return Step::Moved;
}

}  // namespace dk

#include <algorithm>
#include <vector>

#include "query/termwindow.h"

namespace dk {

// One term up; before the window's first entry the lower block moves up and the block
// before it is read below it.
Step StepTermUp() {
    if (TW.cur_term <= 0) return Step::Stayed;
    if (TW.termnum == 0) {
        const int32_t b = TW.cur_term / TW.top;
        if (b == 0) return Step::Stayed;
        std::vector<LV2Struct> block(static_cast<size_t>(TW.top));
        if (!ReadTermEntries(LV1Info[static_cast<size_t>(b - 1)].Addr, TW.top, block.data()))
            return Step::Failed;
        std::copy(LV2Info.begin(), LV2Info.begin() + TW.top, LV2Info.begin() + TW.top);
        std::copy(block.begin(), block.end(), LV2Info.begin());
        TW.termnum = TW.top;
        TW.terms_in_mem = 2 * TW.top;
    }
    --TW.termnum;
    --TW.cur_term;
    return Step::Moved;
}

}  // namespace dk

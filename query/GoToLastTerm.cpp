#include "query/termwindow.h"

namespace dk {

// One block holds the whole index; otherwise the last two blocks are read together.
bool GoToLastTerm() {
    const int32_t n = TW.num_blocks;
    const int32_t k = n == 1 ? 0 : n - 2;
    const int32_t count = n == 1 ? TW.tot_terms : TW.top + TW.end;
    if (!ReadTermEntries(LV1Info[static_cast<size_t>(k)].Addr, count, LV2Info.data())) return false;
    TW.terms_in_mem = count;
    TW.termnum = count - 1;
    TW.cur_term = TW.tot_terms - 1;
    return true;
}

}  // namespace dk

#include "query/termwindow.h"

namespace dk {

// The entry at directory record n's address: the index's last term.
bool ReadLastTerm(LV2Struct& out) {
    return ReadTermEntries(LV1Info[static_cast<size_t>(TW.num_blocks)].Addr, 1, &out);
}

}  // namespace dk

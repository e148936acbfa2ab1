#include "query/termwindow.h"

namespace dk {

// The entry at directory record 0's address: the index's first term.
bool ReadFirstTerm(LV2Struct& out) { return ReadTermEntries(LV1Info[0].Addr, 1, &out); }

}  // namespace dk

#include "utils/utils.h"

namespace dk {

// A screen opened or resumed by a mouse press calls this once it has drawn itself, so that
// the press's release happens before the screen reads the mouse; after a key it costs one
// status poll. The terminal is read on every turn: a key typed meanwhile would otherwise
// keep the release from arriving.
void M_WAITREL() {
    const uint64_t start = plat::now_ms();
    int row = 0, col = 0, buttons = 0;
    for (M_CELL(row, col, buttons); buttons != 0; M_CELL(row, col, buttons)) {
        if (plat::now_ms() - start >= kMouseReleaseWaitMs) return;
        plat::read_input();
    }
}

}  // namespace dk

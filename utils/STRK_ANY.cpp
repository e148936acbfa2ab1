/*
 * Shows a prompt over 50 saved cells, waits for a key or a mouse button, then puts the cells back.
 */
#include "utils/utils.h"

namespace dk {

// Shows the key-wait prompt and waits for a key or a mouse button.
void STRK_ANY(int page, int row, int col, int attr) {
    const int mouse_present = M_EXIST();
    ScreenBlock saved;
    // For another page the prompt is skipped, but the wait still happens.
    const bool on_page = page >= 0 && page <= 3;
    if (on_page) {
        SETVPAGE(page);
        CUR_TYPE(page, 0);
        saved = L_SAVE(page, row, col, 50);
        SHOWSTR(page, row, col, attr, " Strike any key or mouse button to continue. ");
    }
    int left = 0, right = 0, dx = 0, dy = 0;
    if (mouse_present) M_RETURN(left, right, dx, dy);
    for (;;) {
        if (!mouse_present) {
            // A zero byte announces an extended key, whose second byte is read too so that it
            // isn't left for the next reader.
            if (plat::read_key_byte() == 0) plat::read_key_byte();
            break;
        }
        int extent = 0, key = 0;
        if (KEY_READ(extent, key)) break;
        M_RETURN(left, right, dx, dy);
        if (left || right) break;
    }
    if (on_page && !saved.empty()) L_RESTOR(page, row, col, 50, saved, 1);
}

}  // namespace dk

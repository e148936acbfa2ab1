/*
 * Polls the mouse so that a left button held since start() counts only after its release, and a
 * right press is reported once.
 */
#include "utils/utils.h"

namespace dk {

void ButtonTracker::start() {
    int row = 0, col = 0;
    M_CELL(row, col, prev);
    left_armed = (prev & 1) == 0;
}

bool ButtonTracker::poll(int& row, int& col, bool& esc) {
    int buttons = 0;
    M_CELL(row, col, buttons);
    esc = buttons == 2 && (prev & 2) == 0;
    prev = buttons;
    if ((buttons & 1) == 0) left_armed = true;
    return buttons == 1 && left_armed;
}

}  // namespace dk

#include <cstdlib>

#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

namespace {
// Adds motion to an accumulator; +1 or -1 once it passes the sensitivity, else 0.
int accumulate(int& acc, int motion, int sense) {
    acc += motion;
    if (acc > sense) {
        acc = 0;
        return 1;
    }
    if (acc < -sense) {
        acc = 0;
        return -1;
    }
    return 0;
}
}  // namespace

// Waits for the next event: mouse motion past the sensitivity, a mouse button, or a key.
// A terminal reports a press at a new position together with the motion to it; a press
// that arrives with motion returned as an event is kept for the next call instead of lost.
void GETINPUT(int& key, int& extent, int& x_move, int& y_move, int sense) {
    static int mouse_present = -1;
    static unsigned generation = 0;
    static int x_acc = 0, y_acc = 0;
    static int pending_left = 0, pending_right = 0;
    sense = std::abs(sense);
    if (vmem::mouse_flag(mouse_present, generation) == -1) {
        mouse_present = M_EXIST();
        x_acc = y_acc = pending_left = pending_right = 0;
    }
    key = extent = x_move = y_move = 0;
    for (;;) {
        if (mouse_present) {
            int left = 0, right = 0, dx = 0, dy = 0;
            M_RETURN(left, right, dx, dy);
            left += pending_left;
            right += pending_right;
            pending_left = pending_right = 0;
            const auto keep_presses = [&] {
                pending_left = left;
                pending_right = right;
            };
            if (dx != 0) {
                x_move = accumulate(x_acc, dx, sense);
                if (x_move != 0) {
                    keep_presses();
                    return;
                }
            }
            if (dy != 0) {
                y_move = accumulate(y_acc, dy, sense);
                if (y_move != 0) {
                    keep_presses();
                    return;
                }
            }
            if (left) {
                extent = 2;
                key = 0;
                return;
            }
            if (right) {
                extent = 2;
                key = 1;
                return;
            }
            if (KEY_READ(extent, key)) return;
        } else {
            while (!KEY_READ(extent, key)) {
            }
            return;
        }
    }
}

}  // namespace dk

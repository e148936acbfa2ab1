#include <cstdlib>

#include "utils/utils.h"
#include "runstate.h"

namespace dk {

namespace {

// What GETINPUT carries from one event to the next: motion not yet past the sensitivity,
// and presses that arrived together with a motion event.
struct InputCarry {
    int x_acc = 0, y_acc = 0;
    int pending_left = 0, pending_right = 0;
};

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
    InputCarry& carry = RunState<InputCarry>();
    int& x_acc = carry.x_acc;
    int& y_acc = carry.y_acc;
    int& pending_left = carry.pending_left;
    int& pending_right = carry.pending_right;
    const int mouse_present = M_EXIST();
    sense = std::abs(sense);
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

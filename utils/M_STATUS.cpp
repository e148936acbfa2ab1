#include "utils/utils.h"

namespace dk {

// Calls a mouse driver function (ax) with the registers bx, cx, dx and returns its result
// registers in them.
void M_STATUS(int& ax, int& bx, int& cx, int& dx) {
    auto& m = plat::mouse();
    switch (ax) {
        case 0:
            ax = m.reset() ? -1 : 0;
            bx = 2;
            break;
        case 1: m.show(true); break;
        case 2: m.show(false); break;
        case 3: m.status(bx, cx, dx); break;
        case 4: m.set_position(cx, dx); break;
        case 5: {
            // The state as a poll would see it, without using up a press for function 3.
            const int buttons = m.buttons();
            int x = 0, y = 0;
            m.position(x, y);
            const int count = m.presses(bx);
            ax = buttons;
            bx = count;
            cx = x;
            dx = y;
            break;
        }
        case 7: m.set_limits_x(cx, dx); break;
        case 8: m.set_limits_y(cx, dx); break;
        case 11: m.motion(cx, dx); break;
        case 0x21:
            m.software_reset();
            ax = m.installed ? -1 : 0x21;
            bx = 2;
            break;
        default: break;
    }
}

}  // namespace dk

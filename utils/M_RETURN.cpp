#include "utils/utils.h"

namespace dk {

// Presses of the left and right buttons and the motion since the previous call.
void M_RETURN(int& left, int& right, int& x_motion, int& y_motion) {
    auto& m = plat::mouse();
    left = m.presses(0);
    right = m.presses(1);
    m.motion(x_motion, y_motion);
}

}  // namespace dk

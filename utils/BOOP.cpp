#include <algorithm>

#include "utils/utils.h"

namespace dk {

// A tone of at least 75 ms (the terminal has only its bell), or silence for frequency 0.
void BOOP(int frequency, int duration) {
    if (frequency != 0) {
        plat::bell();
        plat::delay_ms(static_cast<unsigned>(std::max(duration, 75)));
    } else if (duration > 0) {
        plat::delay_ms(static_cast<unsigned>(duration));
    }
}

}  // namespace dk

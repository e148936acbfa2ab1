/*
 * Polls without waiting for a key: false leaves both outputs untouched, and a leading zero byte
 * announces an extended code.
 */
#include "utils/utils.h"

namespace dk {

bool KEY_READ(int& extent, int& key) {
    if (!plat::key_waiting()) return false;
    const int b = plat::read_key_byte();
    if (b == 0) {
        extent = 1;
        key = plat::read_key_byte();
    } else {
        extent = 0;
        key = b;
    }
    return true;
}

}  // namespace dk

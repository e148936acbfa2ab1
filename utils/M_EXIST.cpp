#include "utils/utils.h"

namespace dk {

// 1 when a mouse driver answers its reset; the first answer is kept.
int M_EXIST() {
    static int present = -1;
    if (present == -1) {
        auto& m = plat::mouse();
        m.installed = plat::backend().mouse_available();
        present = m.reset() ? 1 : 0;
    }
    return present;
}

}  // namespace dk

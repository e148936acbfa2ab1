#include "utils/utils.h"

namespace dk {

// 1 when a mouse driver answers its reset; the first answer is kept for the back-end.
int M_EXIST() {
    auto& m = plat::mouse();
    if (m.answer == -1) {
        m.installed = plat::backend().mouse_available();
        m.answer = m.reset() ? 1 : 0;
    }
    return m.answer;
}

}  // namespace dk

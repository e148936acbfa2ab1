#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// 1 when a mouse driver answers its reset; the first answer is kept.
int M_EXIST() {
    static int present = -1;
    static unsigned generation = 0;
    if (vmem::mouse_flag(present, generation) == -1) {
        auto& m = plat::mouse();
        m.installed = plat::backend().mouse_available();
        present = m.reset() ? 1 : 0;
    }
    return present;
}

}  // namespace dk

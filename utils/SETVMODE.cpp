#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Sets the text mode: every page blank in attribute 0x07, page 0 displayed, normal cursor.
void SETVMODE(int mode) {
    auto& v = plat::video();
    v.mode = mode;
    for (size_t i = 0; i < v.mem.size(); i += 2) {
        v.mem[i] = ' ';
        v.mem[i + 1] = 0x07;
    }
    v.text.fill({});
    v.displayed = 0;
    for (auto& c : v.cursor) c = plat::CursorState{};
}

}  // namespace dk

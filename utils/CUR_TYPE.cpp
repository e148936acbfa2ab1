#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Type 0 hides the cursor, type 1 is a block, any other the normal underline shape.
void CUR_TYPE(int page, int type) {
    if (!vmem::valid_page(page)) return;
    auto& c = plat::video().cursor[static_cast<size_t>(page)];
    if (type == 0) {
        c.start_line = 0x20;
        c.end_line = 7;
    } else if (type == 1) {
        c.start_line = 0;
        c.end_line = 10;
    } else {
        c.start_line = 2;
        c.end_line = 4;
    }
}

}  // namespace dk

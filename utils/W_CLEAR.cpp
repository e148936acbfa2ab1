#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// With an attribute: shows the page and fills the rectangle with blanks in it. With -1:
// blanks the characters only and leaves the displayed page alone.
void W_CLEAR(int page, int top, int left, int bottom, int right, int attr) {
    if (!vmem::valid_page(page)) return;
    if (attr != -1) SETVPAGE(page);
    if (!vmem::clip(top, left, bottom, right)) return;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            uint8_t* p = vmem::cell(page, r, c);
            p[0] = ' ';
            if (attr != -1) p[1] = static_cast<uint8_t>(attr);
            vmem::text_at(page, r, c) = {};
        }
}

}  // namespace dk

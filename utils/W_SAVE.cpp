#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Copies a rectangle row by row, two bytes per cell; empty for an invalid page or shape.
ScreenBlock W_SAVE(int page, int top, int left, int bottom, int right) {
    ScreenBlock block;
    if (!vmem::valid_page(page) || top > bottom || left > right) return block;
    if (!vmem::on_screen(top, left) || !vmem::on_screen(bottom, right)) return block;
    block.bytes.reserve(static_cast<size_t>((bottom - top + 1) * (right - left + 1) * 2));
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            const uint8_t* p = vmem::cell(page, r, c);
            block.bytes.push_back(p[0]);
            block.bytes.push_back(p[1]);
            block.text.push_back(vmem::text_at(page, r, c));
        }
    return block;
}

}  // namespace dk

/*
 * Stores a page's cursor position in the video state; an invalid page changes nothing.
 */
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

void CUR_SET(int page, int row, int col) {
    if (!vmem::valid_page(page)) return;
    auto& c = plat::video().cursor[static_cast<size_t>(page)];
    c.row = row;
    c.col = col;
}

}  // namespace dk

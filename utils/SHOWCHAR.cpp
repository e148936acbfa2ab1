#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Writes one character and leaves the page's cursor on it.
void SHOWCHAR(int page, int row, int col, int attr, int ch) {
    if (!vmem::valid_page(page)) return;
    CUR_SET(page, row, col);
    if (!vmem::on_screen(row, col)) return;
    vmem::put_linear(page, row * plat::kCols + col, ch, attr);
}

}  // namespace dk

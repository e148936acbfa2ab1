/*
 * Makes a valid page the displayed one; other numbers change nothing.
 */
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

void SETVPAGE(int page) {
    if (!vmem::valid_page(page)) return;
    plat::video().displayed = page;
}

}  // namespace dk

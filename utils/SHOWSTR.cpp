#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Writes a string of at most 80 characters; it runs on into the next row at column 79.
void SHOWSTR(int page, int row, int col, int attr, std::string_view str, plat::TextForm form) {
    SHOWSTRI(page, row, col, attr, str, 80, form);
}

}  // namespace dk

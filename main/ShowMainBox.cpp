#include "colours.h"
#include "main/main.h"
#include "utils/utils.h"

namespace dk {

// The query panel frame: a double box with three column separators and its heading.
void ShowMainBox(int page) {
    SHOWBOX(page, 4, 0, 19, 79, Attr(Role::Frame), 2, 2);
    for (int col : {6, 21, 69}) SHOWLINV(page, col, 4, 19, Attr(Role::Frame), 2, 2, 2);
    SHOWSTR(page, 3, 0, Attr(Role::Frame),
            "  OP    INDEX          SEARCH TERM                                     COUNT    ");
}

}  // namespace dk

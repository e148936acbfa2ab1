#include "colours.h"
#include "gets/gets_internal.h"
#include "utils/utils.h"

namespace dk {

// Thumb row = top + cur * (rows - 2) / n + 1, moved to an end when the first or last item
// is current; the arrows show that items lie beyond the page. Drawn only when the items
// do not fit the rows.
void ShowListScrollBar(int top, int bottom, int col, int32_t n, int32_t cur, int r,
                       int& thumb) {
    const int32_t p = bottom - top + 1;
    if (n <= p) return;
    SHOWCHAR(0, thumb, col, Attr(Role::Frame), 186);
    int row = top + static_cast<int>((static_cast<int64_t>(cur) * (p - 2)) / n) + 1;
    if (p - r < n - cur) {
        SHOWCHAR(0, bottom, col, Attr(Role::ListMarker), 31);
    } else {
        SHOWCHAR(0, bottom, col, Attr(Role::Frame), 186);
        if (cur == n - 1) row = bottom;
    }
    if (cur - r > 0) {
        SHOWCHAR(0, top, col, Attr(Role::ListMarker), 30);
    } else {
        SHOWCHAR(0, top, col, Attr(Role::Frame), 186);
        if (cur == 0) row = top;
    }
    SHOWCHAR(0, row, col, Attr(Role::Frame), 219);
    thumb = row;
}

bool ListScrollBarKey(int line, int top, int bottom, int thumb, bool shown, int& key) {
    if (line == top) key = key::Up;
    else if (line == bottom) key = key::Down;
    else if (!shown || line == thumb) return false;
    else key = line < thumb ? key::PgUp : key::PgDn;
    return true;
}

}  // namespace dk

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
    SHOWCHAR(0, thumb, col, Color9, 186);
    int row = top + static_cast<int>((static_cast<int64_t>(cur) * (p - 2)) / n) + 1;
    if (p - r < n - cur) {
        SHOWCHAR(0, bottom, col, Color8, 31);
    } else {
        SHOWCHAR(0, bottom, col, Color9, 186);
        if (cur == n - 1) row = bottom;
    }
    if (cur - r > 0) {
        SHOWCHAR(0, top, col, Color8, 30);
    } else {
        SHOWCHAR(0, top, col, Color9, 186);
        if (cur == 0) row = top;
    }
    SHOWCHAR(0, row, col, Color9, 219);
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

#include "utils/utils.h"

namespace dk {

// Thumb row = top + cur * (rows - 2) / n + 1, moved to an end when the first or last item
// is current; the arrows show that items lie beyond the page.
void SHOWSBAR(int page, int top, int bottom, int col, int attr, int arrow_attr, int32_t n,
              int32_t cur, int r, int& thumb) {
    const int32_t p = bottom - top + 1;
    if (n <= p) return;
    SHOWCHAR(page, thumb, col, attr, 186);
    int row = top + static_cast<int>((static_cast<int64_t>(cur) * (p - 2)) / n) + 1;
    if (p - r < n - cur) {
        SHOWCHAR(page, bottom, col, arrow_attr, 31);
    } else {
        SHOWCHAR(page, bottom, col, attr, 186);
        if (cur == n - 1) row = bottom;
    }
    if (cur - r > 0) {
        SHOWCHAR(page, top, col, arrow_attr, 30);
    } else {
        SHOWCHAR(page, top, col, attr, 186);
        if (cur == 0) row = top;
    }
    SHOWCHAR(page, row, col, attr, 219);
    thumb = row;
}

}  // namespace dk

/*
 * Maps a scroll bar row to Up, Down or paging; false, with key untouched, on the thumb.
 */
#include "utils/utils.h"

namespace dk {

bool SBAR_KEY(int line, int top, int bottom, int thumb, bool shown, int& key) {
    if (line == top) key = key::Up;
    else if (line == bottom) key = key::Down;
    else if (!shown || line == thumb) return false;
    else key = line < thumb ? key::PgUp : key::PgDn;
    return true;
}

}  // namespace dk

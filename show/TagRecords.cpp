#include <algorithm>

#include "show/show.h"
#include "utils/utils.h"

namespace dk {

// Gives every hit the tag byte symbol and redraws the tag column of the rows in view.
void TagRecords(int color, int symbol) {
    if (RecTag.size() > 1) std::fill(RecTag.begin() + 1, RecTag.end(), static_cast<uint8_t>(symbol));
    for (int s = MinRec; s <= MaxRec; ++s) SHOWCHAR(0, 5 + s - MinRec, 0, color, symbol);
}

}  // namespace dk

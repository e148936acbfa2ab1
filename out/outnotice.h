// The blinking notice boxes of record output, in the menu strip (columns 65-79).
#pragma once

#include <array>

namespace dk {

// A double-line box over rows top..top+4 with three lines at col, blinking in Role::Notice;
// a beep, two seconds, then the box is cleared to Role::Plain.
void ShowOutputNotice(int top, int col, const std::array<const char*, 3>& lines);

}  // namespace dk

/*
 * Draws a three-line box in the menu strip, beeps, holds it for two seconds and blanks its rows
 * without bringing back what they showed before.
 */
#include "colours.h"
#include "delvekit.h"
#include "out/outnotice.h"
#include "utils/utils.h"

namespace dk {

void ShowOutputNotice(int top, int col, const std::array<const char*, 3>& lines) {
    // Adding 128 sets the blink bit of a PC text attribute.
    const int attr = Attr(Role::Notice) + 128;
    SHOWBOX(0, top, 65, top + 4, 79, attr, 2, 2);
    for (int i = 0; i < 3; ++i) SHOWSTR(0, top + 1 + i, col, attr, lines[static_cast<size_t>(i)]);
    BEEP();
    plat::delay_ms(2000);
    W_CLEAR(0, top, 65, top + 4, 79, Attr(Role::Plain));
}

}  // namespace dk

// The repeat pacing of a held mouse button after the session's mouse settings
// (MouseDelay, MouseDelayDec), for the list screens, which poll the buttons through the
// toolkit's ButtonTracker.
#pragma once

#include <optional>

#include "delvekit.h"
#include "platform/pckeys.h"
#include "utils/utils.h"

namespace dk {

// Repeat pacing of a held left button: the delay starts at MouseDelay, shrinks by
// MouseDelayDec per poll on the same cell while above floor, and starts again on another
// cell. step() notes the poll's cell and returns whether it is the previous poll's.
struct RepeatPacing {
    int delay = 0;
    int prev_line = -1, prev_elem = -1;  // cell of the previous left-button poll
    void reset() { delay = MouseDelay; }
    bool step(int line, int elem, int floor) {
        const bool same = line == prev_line && elem == prev_elem;
        if (!same) delay = MouseDelay;
        else if (delay > floor) delay -= MouseDelayDec;
        prev_line = line;
        prev_elem = elem;
        return same;
    }
    [[nodiscard]] unsigned wait_ms() const { return static_cast<unsigned>(delay > 0 ? delay : 0); }
};

// One poll of the buttons for a screen with repeat pacing: a left-button click to handle
// (cell in row, col), a new right-button press (Esc), or nothing, which starts the
// pacing again.
enum class Press { None, Esc, Left };
inline Press PollButtons(ButtonTracker& buttons, RepeatPacing& pacing, int& row, int& col) {
    bool esc = false;
    if (buttons.poll(row, col, esc)) return Press::Left;
    pacing.reset();
    return esc ? Press::Esc : Press::None;
}

// The button half of a screen's mouse poll. Without a left press the poll is over: the
// answer is true with Esc in (extent, key) for the right button, false for no press. A left
// press gives no answer and leaves its cell in (row, col) for the screen to act on.
inline std::optional<bool> PollLeftOrEsc(ButtonTracker& buttons, RepeatPacing& pacing, int& row,
                                         int& col, int& extent, int& key) {
    const Press press = PollButtons(buttons, pacing, row, col);
    if (press == Press::Left) return std::nullopt;
    extent = 0;
    key = key::Esc;
    return press == Press::Esc;
}

}  // namespace dk

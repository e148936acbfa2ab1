// Module-internal pieces of the query-building screens: what they remember for the whole
// run, the list scroll bar, the mouse handling they share and the index problem message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "delvekit.h"
#include "platform/pckeys.h"

namespace dk {

// What the dialogs remember from one call to the next for the whole run. A new display
// back-end starts a new run (the tests run many sessions in one process).
struct GetsMemory {
    int last_op = 1;           // logic menu
    int last_dist = 1;         // distance menu
    int prvndx = 0;            // index list: current index and its row
    int last_row = 0;
    bool firsttime = true;     // until the first index is accepted
    int index_line = 7, index_elem = 19;  // last mouse cell of the index list
    int last_indexnum = -2;    // term browser: index and term of the last accepted set
    std::string last_term;
    int term_line = 7, term_elem = 36;    // last mouse cell of the term browser
    int edit_line = 24, edit_elem = 0;    // last mouse cell of the query editor
};
GetsMemory& RunMemory();

// The scroll bar of the index and term lists: items n, rows top..bottom in column col,
// current item cur on row r of the page (from 0). thumb holds the row of the thumb drawn
// last (erased first) and receives the new one.
void ShowListScrollBar(int top, int bottom, int col, int32_t n, int32_t cur, int r,
                       int& thumb);
// The key a click on the scroll bar's column gives (rows top..bottom): the end rows Up and
// Down, above the thumb PgUp, below it PgDn; the thumb nothing. The end rows scroll even
// when the list is short and no bar is drawn (shown == false); the other rows then do nothing.
bool ListScrollBarKey(int line, int top, int bottom, int thumb, bool shown, int& key);

// A one-line message about an index file in the form of the numbered messages: row 0,
// blinking white on red, a beep, a key wait; row 0 is restored afterwards.
void ShowIndexError(const std::string& text);

// Mouse at the opening of a list: reset, confine to columns 0-79 and rows row_min..24,
// place on (col, row), show.
void OpenMouse(int row_min, int col, int row);

// The logic and distance menus: heading, menu, passed-back keys (help, Alt-S).
struct ChoiceMenu {
    const char* heading;
    int heading_row;
    int menu_top;
    const char* title;
    const char* const* options;  // highlight-prefixed, ends with nullptr
    int help_topic;
    int* last;  // the choice remembered for the whole run
};
int RunChoiceMenu(const ChoiceMenu& menu, int start);

// Mouse buttons of a list screen, poll by poll. A button already held when the screen
// opens (or resumes after a dialog of its own) does nothing until it has been released, so
// that one press never acts in two screens; the right button gives one Esc per press.
struct ButtonTracker {
    int prev = 0;
    bool left_armed = true;
    // Reads the buttons at opening.
    void start();
    // The buttons of this poll: true for a left-button click to handle, sets esc for a new
    // right-button press; cell receives the mouse cell.
    bool poll(int& row, int& col, bool& esc);
};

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

// A click that is the second on the same cell within 1.5 s of the first.
constexpr uint32_t kDoubleClick = 150;

// A click area over a key legend: columns x1..x2 of row y give the key (ext, key).
struct ClickArea {
    int x1, x2, y, ext, key;
};
// The ten areas of the index list; the term browser adds the last four.
inline constexpr ClickArea kListAreas[] = {
    {0, 15, 21, 1, key::F1},         {0, 15, 22, 0, key::Enter},       {0, 15, 23, 0, key::Esc},
    {0, 15, 24, 1, key::AltS},       {17, 24, 22, 1, key::Up},         {17, 24, 23, 1, key::PgUp},
    {17, 24, 24, 1, key::Home},      {25, 32, 22, 1, key::Down},       {25, 32, 23, 1, key::PgDn},
    {25, 32, 24, 1, key::End},       {37, 55, 22, 1, key::AltComma},   {37, 55, 23, 1, key::AltPeriod},
    {57, 79, 22, 0, key::Tab},       {57, 79, 23, 1, key::AltEnter},
};
constexpr int kIndexListAreas = 10;
constexpr int kTermListAreas = 14;

// The key of the first of the first `count` areas that holds the cell.
inline bool AreaKey(int row, int col, int count, int& extent, int& key) {
    for (int i = 0; i < count; ++i) {
        const ClickArea& a = kListAreas[i];
        if (row == a.y && col >= a.x1 && col <= a.x2) {
            extent = a.ext;
            key = a.key;
            return true;
        }
    }
    return false;
}

}  // namespace dk

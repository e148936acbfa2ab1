// Module-internal pieces of the query-building screens: what they remember for the whole
// run, the choice menus, the key legend's click areas and the index problem message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "delvekit.h"
#include "platform/pckeys.h"
#include "mousepacing.h"
#include "utils/utils.h"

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

// A one-line message about an index file in the form of the numbered messages: row 0,
// blinking white on red, a beep, a key wait; row 0 is restored afterwards.
void ShowIndexError(const std::string& text);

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

// Context help screens from the program's and the database's help files.
#pragma once

namespace dk {

void HelpScreens(int QK_code, int DB_code);

// A key a pop-up menu passed back (the menu's code, 1000 added or not): F1 and Shift-F1
// open help on the given topics, Alt-S shows the query, other keys do nothing. The mouse
// cursor is hidden meanwhile and shown again after a short pause.
void MenuKeyHelp(int key, int QK_code, int DB_code);

}  // namespace dk

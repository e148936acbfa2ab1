// The query panel routines of the main screen, shared by the main menu and the screens
// it calls.
#pragma once

namespace dk {

// The query panel frame: a double box with three column separators and its heading.
void ShowMainBox(int page);
// One line of the query panel: operator, index, term(s) and count on row numset + 5.
void ShowSearchSet(int page, int numset, int color);
// Shows the current query on page 1 until a key or button, then page 0 again (Alt-S).
void ExchangeMainWindow();
// The scroll-key legend of the list screens on rows 21 to 24.
void ShowScrollMenu();

}  // namespace dk

/*
 * Routes a menu's key to help or the query screen.
 */
#include "help/help.h"
#include "querypanel.h"
#include "utils/utils.h"

namespace dk {

void MenuKeyHelp(int key, int QK_code, int DB_code) {
    // 1000 + F1 becomes F1, so one comparison serves both.
    key %= 1000;
    if (Mouse) M_CURSHO(0);
    if (key == key::F1 || key == key::ShiftF1) HelpScreens(QK_code, DB_code);
    else if (key == key::AltS) ExchangeMainWindow();
    if (Mouse) {
        M_WAITREL();
        // Pairs with the hide above, even for ignored keys.
        M_CURSHO(1);
    }
}

}  // namespace dk

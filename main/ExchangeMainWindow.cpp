#include "colours.h"
#include "main/main.h"
#include "utils/utils.h"

namespace dk {

// Shows the current query on page 1 until a key or button, then page 0 again.
void ExchangeMainWindow() {
    W_CLEAR(1, 0, 0, 24, 79, Attr(Role::QueryPage));
    SHOWSTR(1, 1, 30, Attr(Role::QueryPage), "SEARCH SETS DEFINED");
    ShowMainBox(1);
    for (int i = 0; i < NumSets; ++i) ShowSearchSet(1, i, Attr(Role::ListText));
    SETVPAGE(1);
    STRK_ANY(1, 24, 0, Attr(Role::ExchangePrompt));
    if (Mouse) {
        M_WAITREL();
        M_RESET();
    }
    SETVPAGE(0);
}

}  // namespace dk

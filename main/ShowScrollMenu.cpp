#include "main/main.h"
#include "utils/utils.h"

namespace dk {

// The scroll-key legend of the list screens on rows 21 to 24.
void ShowScrollMenu() {
    SHOWSTRH(0, 21, 0, 0x1B, 0x1E, "\x04<F1>    Help    \xB3   SCROLL KEYS  \xB3");
    SHOWSTRH(0, 22, 0, 0x1B, 0x1C, "\x07<Enter> Select  \xB3   \x01\x18       \x01\x19    \xB3");
    SHOWSTRH(0, 23, 0, 0x1B, 0x1D, "\x05<Esc>   Cancel  \xB3 \x06<PgUp>  \x06<PgDn> \xB3");
    SHOWSTRH(0, 24, 0, 0x1B, 0x1F, "\x04<@S> ExchScreen \xB3 \x06<HOME>  \x05<END>  \xB3");
}

}  // namespace dk

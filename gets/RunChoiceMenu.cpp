#include "gets/gets_internal.h"
#include "help/help.h"
#include "utils/utils.h"

namespace dk {

namespace {

void FillMenu(const ChoiceMenu& menu) {
    pm = pmenu{};
    pm.mssg_t = -1;
    pm.menu_t = static_cast<int16_t>(menu.menu_top);
    pm.menu_l = 0;
    pm.attr_menubox = Color9;
    pm.attr_menuopt = Color7;
    pm.attr_menultr = Color8;
    pm.attr_menubar = Color12;
    size_t i = 0;
    for (; menu.options[i] != nullptr && i + 1 < pm.opts.size(); ++i) pm.opts[i] = menu.options[i];
    pm.opts[i].clear();
    pm.attr_title = Color9;
    pm.title = menu.title;

    mm = mmenu{};
    mm.x_min = 0;
    mm.x_max = 79;
    mm.y_min = 3;
    mm.y_max = 24;
    mm.numkeys = 2;
    mm.keymap[0] = {0, 15, 21, 21, 1, key::F1};
    mm.keymap[1] = {0, 15, 24, 24, 1, key::AltS};
}

}  // namespace

// The menu is shown again after every key it passes back: F1 and Shift-F1 open help,
// Alt-S the query display, others are ignored. 0 (Esc) gives -1; a choice is remembered.
int RunChoiceMenu(const ChoiceMenu& menu, int start) {
    const int first = start == -1 ? *menu.last : start;
    SHOWSTR(0, menu.heading_row, 1, Color8, menu.heading);
    int options = 0;
    while (menu.options[options] != nullptr) ++options;
    for (;;) {
        FillMenu(menu);
        int result = M_MENU(0, first, 0, 1, pm, &mm);
        if (result >= 0 && result <= options) {
            W_CLEAR(0, menu.heading_row, 1, menu.heading_row, 15, Color7);
            if (result == 0) return -1;
            *menu.last = result;
            return result;
        }
        MenuKeyHelp(result, menu.help_topic, -1);
    }
}

}  // namespace dk

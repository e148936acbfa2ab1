#include <utility>

#include "colours.h"
#include "gets/gets_internal.h"
#include "help/help.h"
#include "utils/utils.h"

namespace dk {

namespace {

// The menus over the work area take the colours of its lists and frames.
MenuColours ChoiceColours() {
    return {Attr(Role::Frame), Attr(Role::ListText), Attr(Role::ListHotLetter), Attr(Role::ListBar),
            Attr(Role::Frame)};
}

// Clicks on the "<F1>" and "<@S>" lines of the scroll-key legend.
constexpr mmenu_key kLegendKeys[] = {{0, 15, 21, 21, 1, key::F1}, {0, 15, 24, 24, 1, key::AltS}};

void FillMenu(const ChoiceMenu& menu) {
    size_t n = 0;
    while (menu.options[n] != nullptr) ++n;
    auto [choice, mouse] = M_DESCRIBE({.top = menu.menu_top,
                                       .left = 0,
                                       .colours = ChoiceColours(),
                                       .options = {menu.options, n},
                                       .title = menu.title,
                                       .y_min = 3,
                                       .keys = kLegendKeys});
    pm = std::move(choice);
    mm = mouse;
}

}  // namespace

// The menu is shown again after every key it passes back: F1 and Shift-F1 open help,
// Alt-S the query display, others are ignored. 0 (Esc) gives -1; a choice is remembered.
int RunChoiceMenu(const ChoiceMenu& menu, int start) {
    const int first = start == -1 ? *menu.last : start;
    SHOWSTR(0, menu.heading_row, 1, Attr(Role::Heading), menu.heading);
    int options = 0;
    while (menu.options[options] != nullptr) ++options;
    for (;;) {
        FillMenu(menu);
        int result = M_MENU(0, first, 0, 1, pm, &mm);
        if (result >= 0 && result <= options) {
            W_CLEAR(0, menu.heading_row, 1, menu.heading_row, 15, Attr(Role::ListText));
            if (result == 0) return -1;
            *menu.last = result;
            return result;
        }
        MenuKeyHelp(result, menu.help_topic, -1);
    }
}

}  // namespace dk

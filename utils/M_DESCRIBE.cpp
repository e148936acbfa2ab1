/*
 * Turns a menu layout into the pair of records M_MENU takes, cutting options and key regions to
 * what the records' arrays can hold.
 */
#include <algorithm>

#include "utils/utils.h"

namespace dk {

// Fills the engine's two records from a screen's description of its menu.
MenuRecords M_DESCRIBE(const MenuLayout& layout) {
    MenuRecords r;
    pmenu& m = r.menu;
    // A negative row makes M_MENU skip the message box.
    m.mssg_t = -1;
    m.menu_t = static_cast<int16_t>(layout.top);
    m.menu_l = static_cast<int16_t>(layout.left);
    m.attr_menubox = layout.colours.box;
    m.attr_menuopt = layout.colours.option;
    m.attr_menultr = layout.colours.letter;
    m.attr_menubar = layout.colours.bar;
    m.attr_title = layout.colours.title;
    // The last slot stays empty because measure_options ends the menu at the first empty option.
    const size_t n = std::min(layout.options.size(), m.opts.size() - 1);
    for (size_t i = 0; i < n; ++i) m.opts[i] = layout.options[i];
    m.title = layout.title;

    mmenu& mouse = r.mouse;
    mouse.x_min = static_cast<int16_t>(layout.x_min);
    mouse.x_max = static_cast<int16_t>(layout.x_max);
    mouse.y_min = static_cast<int16_t>(layout.y_min);
    mouse.y_max = static_cast<int16_t>(layout.y_max);
    const size_t keys = std::min(layout.keys.size(), mouse.keymap.size());
    std::copy_n(layout.keys.begin(), keys, mouse.keymap.begin());
    // The cut count, so LeftPress tests just the regions copied here.
    mouse.numkeys = static_cast<int16_t>(keys);
    return r;
}

}  // namespace dk

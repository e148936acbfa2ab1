#include <algorithm>

#include "utils/utils.h"

namespace dk {

// Fills the engine's two records from a screen's description of its menu.
MenuRecords M_DESCRIBE(const MenuSpec& spec) {
    MenuRecords r;
    pmenu& m = r.menu;
    m.mssg_t = -1;
    m.menu_t = static_cast<int16_t>(spec.top);
    m.menu_l = static_cast<int16_t>(spec.left);
    m.attr_menubox = spec.colours.box;
    m.attr_menuopt = spec.colours.option;
    m.attr_menultr = spec.colours.letter;
    m.attr_menubar = spec.colours.bar;
    m.attr_title = spec.colours.title;
    const size_t n = std::min(spec.options.size(), m.opts.size() - 1);
    for (size_t i = 0; i < n; ++i) m.opts[i] = spec.options[i];
    m.title = spec.title;

    mmenu& mouse = r.mouse;
    mouse.x_min = static_cast<int16_t>(spec.x_min);
    mouse.x_max = static_cast<int16_t>(spec.x_max);
    mouse.y_min = static_cast<int16_t>(spec.y_min);
    mouse.y_max = static_cast<int16_t>(spec.y_max);
    const size_t keys = std::min(spec.keys.size(), mouse.keymap.size());
    std::copy_n(spec.keys.begin(), keys, mouse.keymap.begin());
    mouse.numkeys = static_cast<int16_t>(keys);
    return r;
}

}  // namespace dk

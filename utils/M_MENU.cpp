#include <cctype>
#include <optional>

#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

namespace {

struct MenuShape {
    int n = 0;       // number of options
    int maxlen = 0;  // widest shown option
    std::array<int, 19> hot{};  // upper-case hot letter of each option, 0 for none
};

MenuShape measure_options(pmenu& menu) {
    MenuShape s;
    for (int i = 0; i < 19 && !menu.opts[static_cast<size_t>(i)].empty(); ++i) {
        const std::string& o = menu.opts[static_cast<size_t>(i)];
        int counts = 0;
        for (size_t k = 0; k < o.size(); ++k) {
            if (o[k] == 1) {
                ++counts;
                if (k + 1 < o.size())
                    s.hot[static_cast<size_t>(i)] =
                        std::toupper(static_cast<unsigned char>(o[k + 1]));
            }
        }
        s.maxlen = std::max(s.maxlen, static_cast<int>(o.size()) - counts);
        s.n = i + 1;
    }
    for (int i = 0; i < s.n; ++i) {
        std::string& o = menu.opts[static_cast<size_t>(i)];
        while (static_cast<int>(o.size()) < s.maxlen + 1) o += ' ';
    }
    return s;
}

void draw_option(int page, const pmenu& menu, int i, int attr, int hot_attr) {
    SHOWSTRH(page, menu.menu_t + i, menu.menu_l + 2, attr, hot_attr,
             menu.opts[static_cast<size_t>(i - 1)]);
}

int message_lines(const pmenu& menu, int& width) {
    int lines = 0;
    width = 0;
    while (lines < 4 && !menu.msgs[static_cast<size_t>(lines)].empty()) {
        width = std::max(width, static_cast<int>(menu.msgs[static_cast<size_t>(lines)].size()));
        ++lines;
    }
    return lines;
}

}  // namespace

// A vertical pop-up menu: returns the option chosen (1..n), 0 for Esc, an extended key's
// code when extkeys asks for them, (ext + 1) * 1000 + key for a click in a key region of
// the mouse description, or -1 for an invalid page.
int M_MENU(int page, int start, int save, int extkeys, pmenu& menu, const mmenu* mouse) {
    if (!vmem::valid_page(page)) return -1;
    SETVPAGE(page);
    static int mouse_present = -1;
    static unsigned generation = 0;
    if (vmem::mouse_flag(mouse_present, generation) == -1) mouse_present = M_EXIST();

    const int bar_hot = (menu.attr_menubar & 0x70) + (menu.attr_menultr & 0x0F);
    const MenuShape shape = measure_options(menu);
    if (shape.n == 0) return 0;
    int bar = std::clamp(start, 1, shape.n);
    const int top = menu.menu_t, left = menu.menu_l;
    const int bottom = top + shape.n + 1, right = left + shape.maxlen + 3;

    ScreenBlock saved_menu, saved_msg;
    if (save) saved_menu = W_SAVE(page, top, left, bottom, right);
    SHOWBOX(page, top, left, bottom, right, menu.attr_menubox, 2, 2);
    W_CLEAR(page, top + 1, left + 1, bottom - 1, right - 1, menu.attr_menuopt);
    for (int i = 1; i <= shape.n; ++i) draw_option(page, menu, i, menu.attr_menuopt, menu.attr_menultr);

    if (mouse_present) {
        M_RESET();
        if (mouse)
            M_SETLIM(mouse->x_min, mouse->x_max, mouse->y_min, mouse->y_max);
        else
            M_SETLIM(left + 1, left + shape.maxlen + 3, top + 1, top + shape.n);
        M_CURSET(left + 1, top + 1);
    }

    int msg_bottom = 0, msg_right = 0;
    if (menu.mssg_t >= 0) {
        int width = 0;
        const int lines = message_lines(menu, width);
        msg_bottom = menu.mssg_t + lines + 1;
        msg_right = menu.mssg_l + width + 3;
        if (save) saved_msg = W_SAVE(page, menu.mssg_t, menu.mssg_l, msg_bottom, msg_right);
        SHOWBOX(page, menu.mssg_t, menu.mssg_l, msg_bottom, msg_right, menu.attr_mssgbox, 2, 2);
        W_CLEAR(page, menu.mssg_t + 1, menu.mssg_l + 1, msg_bottom - 1, msg_right - 1,
                menu.attr_mssglin);
        for (int i = 0; i < lines; ++i)
            SHOWSTR(page, menu.mssg_t + 1 + i, menu.mssg_l + 2, menu.attr_mssglin,
                    menu.msgs[static_cast<size_t>(i)]);
    }

    if (!menu.title.empty() && right - left + 1 > static_cast<int>(menu.title.size()) + 2) {
        SHOWCHAR(page, top, left + 1, menu.attr_menubox, 0x11);
        SHOWSTR(page, top, left + 2, menu.attr_title, menu.title);
        SHOWCHAR(page, top, left + 2 + static_cast<int>(menu.title.size()), menu.attr_menubox, 0x10);
    }

    CUR_TYPE(page, 0);
    draw_option(page, menu, bar, menu.attr_menubar, bar_hot);
    if (mouse_present) {
        M_CURSET(left + 1, top + bar);
        M_CURSHO(1);
    }

    auto move_bar = [&](int to) {
        if (mouse_present) M_CURSHO(0);
        draw_option(page, menu, bar, menu.attr_menuopt, menu.attr_menultr);
        bar = to;
        draw_option(page, menu, bar, menu.attr_menubar, bar_hot);
        if (mouse_present) {
            M_CURSET(left + 1, top + bar);
            M_CURSHO(1);
        }
    };

    std::optional<int> result;
    int prev_row = -1, prev_col = -1;
    uint32_t mark = 0;
    // A click released on the option it was pressed on chooses it, as a PC click of
    // ordinary length did (its button was still down at the next poll); a terminal may
    // deliver the press and the release together. A left button already down when the menu
    // opens (the click that opened it, on a label the menu now covers) does nothing until
    // it has been released.
    bool left_armed = true;
    int pressed_row = -1;  // the option row of the last left-button poll, or -1
    if (mouse_present) {
        int row = 0, col = 0, buttons = 0;
        M_CELL(row, col, buttons);
        left_armed = (buttons & 1) == 0;
    }
    while (!result) {
        int extent = -1, key = 0;
        if (!KEY_READ(extent, key)) {
            extent = -1;
            if (!mouse_present) continue;
            int row = 0, col = 0, buttons = 0;
            M_CELL(row, col, buttons);
            if (buttons == 2) {
                extent = 0;
                key = key::Esc;
            } else if (buttons == 1 && left_armed) {
                if (row > top && row < bottom && col > left && col < right) {
                    if (row == prev_row && col == prev_col) {
                        if (GET_TIME() - mark < 150) {
                            extent = 0;
                            key = key::Enter;
                        } else {
                            mark = GET_TIME();
                        }
                    } else {
                        mark = GET_TIME();
                        move_bar(row - top);
                    }
                } else if (mouse) {
                    for (int k = 0; k < mouse->numkeys && k < 20; ++k) {
                        const auto& r = mouse->keymap[static_cast<size_t>(k)];
                        if (col >= r.x1 && col <= r.x2 && row >= r.y1 && row <= r.y2)
                            result = (r.ext + 1) * 1000 + r.key;
                    }
                }
                const bool on_option = row > top && row < bottom && col > left && col < right;
                pressed_row = on_option ? row : -1;
                prev_row = row;
                prev_col = col;
                plat::delay_ms(100);
            } else {
                // Released on the option's row (the bar's move put the mouse cursor at
                // its start, so the column is not compared).
                if (buttons == 0 && row == pressed_row && col > left && col < right) {
                    extent = 0;
                    key = key::Enter;
                }
                if ((buttons & 1) == 0) left_armed = true;
                pressed_row = -1;
            }
        }
        if (result || extent == -1) continue;
        if (extent == 1) {
            if (key == key::Home) move_bar(1);
            else if (key == key::Up) { if (bar > 1) move_bar(bar - 1); }
            else if (key == key::Down) { if (bar < shape.n) move_bar(bar + 1); }
            else if (key == key::End) move_bar(shape.n);
            else if (extkeys && key > 26) result = key;
        } else if (extent == 0) {
            const int k = std::toupper(key);
            if (k == key::Enter) result = bar;
            if (k == key::Esc) result = 0;
            for (int i = 1; i <= shape.n; ++i) {
                if (shape.hot[static_cast<size_t>(i - 1)] != 0 && shape.hot[static_cast<size_t>(i - 1)] == k) {
                    result = i;
                    if (i != bar) move_bar(i);
                }
            }
        }
    }

    if (save) {
        if (menu.mssg_t >= 0 && !saved_msg.empty())
            W_RESTOR(page, menu.mssg_t, menu.mssg_l, msg_bottom, msg_right, saved_msg, 1);
        if (!saved_menu.empty()) W_RESTOR(page, top, left, bottom, right, saved_menu, 1);
    }
    CUR_TYPE(page, 0);
    if (mouse_present) {
        M_CURSHO(0);
        M_RESET();
    }
    return *result;
}

}  // namespace dk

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

int message_lines(const pmenu& menu, int& width) {
    int lines = 0;
    width = 0;
    while (lines < 4 && !menu.msgs[static_cast<size_t>(lines)].empty()) {
        width = std::max(width, static_cast<int>(menu.msgs[static_cast<size_t>(lines)].size()));
        ++lines;
    }
    return lines;
}

// One open menu: its frame, the highlighted option and what the mouse did last.
class OpenMenu {
public:
    OpenMenu(int page, int start, int save, pmenu& menu, const mmenu* mouse)
        : page_(page), save_(save), menu_(menu), mouse_(mouse), shape_(measure_options(menu)),
          mouse_present_(M_EXIST() != 0), bar_hot_((menu.attr_menubar & 0x70) + (menu.attr_menultr & 0x0F)),
          top_(menu.menu_t), left_(menu.menu_l), bottom_(top_ + shape_.n + 1),
          right_(left_ + shape_.maxlen + 3), bar_(std::clamp(start, 1, std::max(shape_.n, 1))) {}

    [[nodiscard]] bool empty() const { return shape_.n == 0; }
    void Draw();
    // A left button already down when the menu opens (the click that opened it, on a
    // label the menu now covers) does nothing until it has been released.
    void IgnoreHeldButton();
    // The next event's result, if it ends the menu.
    std::optional<int> Poll(int extkeys);
    void Close();

private:
    void DrawOption(int i, int attr, int hot_attr) const {
        SHOWSTRH(page_, top_ + i, left_ + 2, attr, hot_attr, menu_.opts[static_cast<size_t>(i - 1)]);
    }
    void DrawMessages();
    void DrawTitle() const;
    void MoveBar(int to);
    // A mouse event as a key (extent, key), or a result of its own (a key region).
    std::optional<int> Mouse(int& extent, int& key);
    std::optional<int> LeftPress(int row, int col, int& extent, int& key);
    std::optional<int> Key(int extent, int key, int extkeys);

    int page_, save_;
    pmenu& menu_;
    const mmenu* mouse_;
    MenuShape shape_;
    bool mouse_present_;
    int bar_hot_;
    int top_, left_, bottom_, right_;
    int bar_;
    ScreenBlock saved_menu_, saved_msg_;
    int msg_bottom_ = 0, msg_right_ = 0;
    int prev_row_ = -1, prev_col_ = -1;
    uint32_t mark_ = 0;
    bool left_armed_ = true;
    int pressed_row_ = -1;  // the option row of the last left-button poll, or -1
};

void OpenMenu::Draw() {
    if (save_) saved_menu_ = W_SAVE(page_, top_, left_, bottom_, right_);
    SHOWBOX(page_, top_, left_, bottom_, right_, menu_.attr_menubox, 2, 2);
    W_CLEAR(page_, top_ + 1, left_ + 1, bottom_ - 1, right_ - 1, menu_.attr_menuopt);
    for (int i = 1; i <= shape_.n; ++i) DrawOption(i, menu_.attr_menuopt, menu_.attr_menultr);

    if (mouse_present_) {
        M_RESET();
        if (mouse_)
            M_SETLIM(mouse_->x_min, mouse_->x_max, mouse_->y_min, mouse_->y_max);
        else
            M_SETLIM(left_ + 1, left_ + shape_.maxlen + 3, top_ + 1, top_ + shape_.n);
        M_CURSET(left_ + 1, top_ + 1);
    }
    DrawMessages();
    DrawTitle();

    CUR_TYPE(page_, 0);
    DrawOption(bar_, menu_.attr_menubar, bar_hot_);
    if (mouse_present_) {
        M_CURSET(left_ + 1, top_ + bar_);
        M_CURSHO(1);
    }
}

void OpenMenu::DrawMessages() {
    if (menu_.mssg_t < 0) return;
    int width = 0;
    const int lines = message_lines(menu_, width);
    msg_bottom_ = menu_.mssg_t + lines + 1;
    msg_right_ = menu_.mssg_l + width + 3;
    if (save_) saved_msg_ = W_SAVE(page_, menu_.mssg_t, menu_.mssg_l, msg_bottom_, msg_right_);
    SHOWBOX(page_, menu_.mssg_t, menu_.mssg_l, msg_bottom_, msg_right_, menu_.attr_mssgbox, 2, 2);
    W_CLEAR(page_, menu_.mssg_t + 1, menu_.mssg_l + 1, msg_bottom_ - 1, msg_right_ - 1, menu_.attr_mssglin);
    for (int i = 0; i < lines; ++i)
        SHOWSTR(page_, menu_.mssg_t + 1 + i, menu_.mssg_l + 2, menu_.attr_mssglin,
                menu_.msgs[static_cast<size_t>(i)]);
}

void OpenMenu::DrawTitle() const {
    if (menu_.title.empty() || right_ - left_ + 1 <= static_cast<int>(menu_.title.size()) + 2) return;
    SHOWCHAR(page_, top_, left_ + 1, menu_.attr_menubox, 0x11);
    SHOWSTR(page_, top_, left_ + 2, menu_.attr_title, menu_.title);
    SHOWCHAR(page_, top_, left_ + 2 + static_cast<int>(menu_.title.size()), menu_.attr_menubox, 0x10);
}

void OpenMenu::MoveBar(int to) {
    if (mouse_present_) M_CURSHO(0);
    DrawOption(bar_, menu_.attr_menuopt, menu_.attr_menultr);
    bar_ = to;
    DrawOption(bar_, menu_.attr_menubar, bar_hot_);
    if (mouse_present_) {
        M_CURSET(left_ + 1, top_ + bar_);
        M_CURSHO(1);
    }
}

void OpenMenu::IgnoreHeldButton() {
    if (!mouse_present_) return;
    int row = 0, col = 0, buttons = 0;
    M_CELL(row, col, buttons);
    left_armed_ = (buttons & 1) == 0;
}

// The right button is Esc. A left press on an option highlights it; a second press on the
// same cell within the double-click time chooses it, and so does a click released on the
// option it was pressed on, as a PC click of ordinary length did (its button was still
// down at the next poll; a terminal may deliver the press and the release together). A
// press in a key region of the mouse description ends the menu with that region's code.
std::optional<int> OpenMenu::Mouse(int& extent, int& key) {
    int row = 0, col = 0, buttons = 0;
    M_CELL(row, col, buttons);
    if (buttons == 2) {
        extent = 0;
        key = key::Esc;
        return std::nullopt;
    }
    if (buttons == 1 && left_armed_) return LeftPress(row, col, extent, key);
    // Released on the option's row (the bar's move put the mouse cursor at its start, so
    // the column is not compared).
    if (buttons == 0 && row == pressed_row_ && col > left_ && col < right_) {
        extent = 0;
        key = key::Enter;
    }
    if ((buttons & 1) == 0) left_armed_ = true;
    pressed_row_ = -1;
    return std::nullopt;
}

std::optional<int> OpenMenu::LeftPress(int row, int col, int& extent, int& key) {
    std::optional<int> result;
    const bool on_option = row > top_ && row < bottom_ && col > left_ && col < right_;
    if (on_option) {
        if (row == prev_row_ && col == prev_col_) {
            if (GET_TIME() - mark_ < kDoubleClick) {
                extent = 0;
                key = key::Enter;
            } else {
                mark_ = GET_TIME();
            }
        } else {
            mark_ = GET_TIME();
            MoveBar(row - top_);
        }
    } else if (mouse_) {
        for (int k = 0; k < mouse_->numkeys && k < 20; ++k) {
            const auto& r = mouse_->keymap[static_cast<size_t>(k)];
            if (col >= r.x1 && col <= r.x2 && row >= r.y1 && row <= r.y2) result = (r.ext + 1) * 1000 + r.key;
        }
    }
    pressed_row_ = on_option ? row : -1;
    prev_row_ = row;
    prev_col_ = col;
    plat::delay_ms(100);
    return result;
}

// Home, Up, Down and End move the highlight; Enter chooses it, Esc gives 0, a hot letter
// chooses its option; other extended keys end the menu when extkeys asks for them.
std::optional<int> OpenMenu::Key(int extent, int key, int extkeys) {
    std::optional<int> result;
    if (extent == 1) {
        if (key == key::Home) MoveBar(1);
        else if (key == key::Up) { if (bar_ > 1) MoveBar(bar_ - 1); }
        else if (key == key::Down) { if (bar_ < shape_.n) MoveBar(bar_ + 1); }
        else if (key == key::End) MoveBar(shape_.n);
        else if (extkeys && key > 26) result = key;
    } else if (extent == 0) {
        const int k = std::toupper(key);
        if (k == key::Enter) result = bar_;
        if (k == key::Esc) result = 0;
        for (int i = 1; i <= shape_.n; ++i) {
            if (shape_.hot[static_cast<size_t>(i - 1)] != 0 && shape_.hot[static_cast<size_t>(i - 1)] == k) {
                result = i;
                if (i != bar_) MoveBar(i);
            }
        }
    }
    return result;
}

std::optional<int> OpenMenu::Poll(int extkeys) {
    int extent = -1, key = 0;
    if (!KEY_READ(extent, key)) {
        extent = -1;
        if (!mouse_present_) return std::nullopt;
        if (auto region = Mouse(extent, key)) return region;
    }
    if (extent == -1) return std::nullopt;
    return Key(extent, key, extkeys);
}

void OpenMenu::Close() {
    if (save_) {
        if (menu_.mssg_t >= 0 && !saved_msg_.empty())
            W_RESTOR(page_, menu_.mssg_t, menu_.mssg_l, msg_bottom_, msg_right_, saved_msg_, 1);
        if (!saved_menu_.empty()) W_RESTOR(page_, top_, left_, bottom_, right_, saved_menu_, 1);
    }
    CUR_TYPE(page_, 0);
    if (mouse_present_) {
        M_CURSHO(0);
        M_RESET();
    }
}

}  // namespace

// A vertical pop-up menu: returns the option chosen (1..n), 0 for Esc, an extended key's
// code when extkeys asks for them, (ext + 1) * 1000 + key for a click in a key region of
// the mouse description, or -1 for an invalid page.
int M_MENU(int page, int start, int save, int extkeys, pmenu& menu, const mmenu* mouse) {
    if (!vmem::valid_page(page)) return -1;
    SETVPAGE(page);
    OpenMenu m(page, start, save, menu, mouse);
    if (m.empty()) return 0;
    m.Draw();
    m.IgnoreHeldButton();
    std::optional<int> result;
    while (!result) result = m.Poll(extkeys);
    m.Close();
    return *result;
}

}  // namespace dk

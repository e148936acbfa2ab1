// The mouse driver model: positions in virtual pixels (8 per cell), motion in mickeys
// (8 per cell), press counters and limits, fed by the back-end with cell reports.
#include <algorithm>

#include "platform/platform.h"

namespace plat {

MouseDriver& mouse() {
    static MouseDriver driver;
    return driver;
}

bool MouseDriver::reset() {
    if (!installed) return false;
    software_reset();
    return true;
}

void MouseDriver::software_reset() {
    min_x_ = 0;
    max_x_ = kCols * 8 - 8;
    min_y_ = 0;
    max_y_ = kRows * 8 - 8;
    press_count_ = {};
    mickey_x_ = mickey_y_ = 0;
    visible_count_ = -1;
    clamp();
}

void MouseDriver::show(bool on) {
    if (on) {
        if (visible_count_ < 1) ++visible_count_;
    } else {
        --visible_count_;
    }
}

void MouseDriver::status(int& buttons, int& x, int& y) const {
    buttons = buttons_;
    x = x_;
    y = y_;
}

void MouseDriver::set_position(int x, int y) {
    x_ = x;
    y_ = y;
    clamp();
}

int MouseDriver::presses(int button) {
    if (button < 0 || button > 1) return 0;
    const int n = press_count_[static_cast<size_t>(button)];
    press_count_[static_cast<size_t>(button)] = 0;
    return n;
}

void MouseDriver::motion(int& dx, int& dy) {
    dx = mickey_x_;
    dy = mickey_y_;
    mickey_x_ = mickey_y_ = 0;
}

void MouseDriver::set_limits_x(int min_x, int max_x) {
    min_x_ = std::min(min_x, max_x);
    max_x_ = std::max(min_x, max_x);
    clamp();
}

void MouseDriver::set_limits_y(int min_y, int max_y) {
    min_y_ = std::min(min_y, max_y);
    max_y_ = std::max(min_y, max_y);
    clamp();
}

void MouseDriver::feed(int row, int col, int buttons) {
    const int nx = std::clamp(col, 0, kCols - 1) * 8;
    const int ny = std::clamp(row, 0, kRows - 1) * 8;
    mickey_x_ += nx - x_;
    mickey_y_ += ny - y_;
    x_ = nx;
    y_ = ny;
    clamp();
    for (int b = 0; b < 2; ++b) {
        const int bit = 1 << b;
        if ((buttons & bit) && !(buttons_ & bit)) ++press_count_[static_cast<size_t>(b)];
    }
    buttons_ = buttons & 3;
}

void MouseDriver::clamp() {
    x_ = std::clamp(x_, min_x_, max_x_);
    y_ = std::clamp(y_, min_y_, max_y_);
}

}  // namespace plat

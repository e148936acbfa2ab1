// The mouse driver model: positions in virtual pixels (8 per cell), motion in mickeys
// (8 per cell), press counters and limits, fed by the back-end with cell reports.
#include <algorithm>

#include "platform/platform.h"

namespace plat {

// One driver for the whole process, made on the first call and shared by its callers.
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
    // The left edge of the last cell: 80 columns would give 632.
    max_x_ = kCols * 8 - 8;
    min_y_ = 0;
    max_y_ = kRows * 8 - 8;
    press_count_ = {};
    unseen_ = {};
    mickey_x_ = mickey_y_ = 0;
    visible_count_ = -1;
    clamp();
}

void MouseDriver::show(bool on) {
    if (on) {
        // Hides add up and shows stop at 1, so after two hides from 0 it takes two shows to get
        // back.
        if (visible_count_ < 1) ++visible_count_;
    } else {
        --visible_count_;
    }
}

int MouseDriver::buttons() const {
    int b = buttons_;
    // A press not yet seen counts as held even after its release, so a quick click is not lost
    // between two polls.
    for (int i = 0; i < 2; ++i)
        if (unseen_[static_cast<size_t>(i)] > 0) b |= 1 << i;
    return b;
}

void MouseDriver::status(int& buttons_out, int& x, int& y) {
    // Read before the counters drop: after one tap the first status shows the button down, the
    // next shows it up.
    buttons_out = buttons();
    for (int& n : unseen_)
        if (n > 0) --n;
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
    const auto b = static_cast<size_t>(button);
    const int n = press_count_[b];
    press_count_[b] = 0;
    unseen_[b] = 0;  // counted presses have been seen
    return n;
}

void MouseDriver::motion(int& dx, int& dy) {
    dx = mickey_x_;
    dy = mickey_y_;
    mickey_x_ = mickey_y_ = 0;
}

void MouseDriver::set_limits_x(int min_x, int max_x) {
    // Swapped limits are put in order, because std::clamp requires low <= high.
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
    // The first report has nothing to measure from. Mickeys use the position before limits apply,
    // so motion still counts while x_ and y_ are held at an edge.
    if (pointer_known_) {
        mickey_x_ += nx - pointer_x_;
        mickey_y_ += ny - pointer_y_;
    }
    pointer_x_ = nx;
    pointer_y_ = ny;
    pointer_known_ = true;
    x_ = nx;
    y_ = ny;
    clamp();
    const bool inside = inside_limits(nx, ny);
    buttons &= 3;
    for (int b = 0; b < 2; ++b) {
        const int bit = 1 << b;
        // Compared with the raw state in reported_, so an ignored press that is still held does
        // not look new on the next report.
        const bool pressed = (buttons & bit) && !(reported_ & bit);
        const bool released = !(buttons & bit) && (reported_ & bit);
        if (released) ignored_ &= ~bit;
        if (!pressed) continue;
        // A left press outside the limits is not counted and stays masked from buttons_ until its
        // release; a right press counts anywhere.
        if (bit == 1 && !inside) {
            ignored_ |= bit;
        } else {
            ++press_count_[static_cast<size_t>(b)];
            ++unseen_[static_cast<size_t>(b)];
        }
    }
    reported_ = buttons;
    buttons_ = buttons & ~ignored_;
}

bool MouseDriver::inside_limits(int x, int y) const {
    return x >= min_x_ && x <= max_x_ && y >= min_y_ && y <= max_y_;
}

void MouseDriver::clamp() {
    x_ = std::clamp(x_, min_x_, max_x_);
    y_ = std::clamp(y_, min_y_, max_y_);
}

}  // namespace plat

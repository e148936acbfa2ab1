// The PC the program was designed for, mapped onto Linux: text video pages, keyboard,
// mouse driver, clock and bell. Everything above this layer reaches the machine through
// these interfaces only; the display back-end (terminal or headless) sits behind Backend.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/unicode_text.h"

namespace plat {

// ---------------------------------------------------------------- video memory
constexpr int kPages = 4;
constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kPageBytes = 4096;  // page p starts at p * 4096; cell (r, c) at r * 160 + c * 2

struct CursorState {
    int row = 0;
    int col = 0;
    int start_line = 2;  // scan lines of the cursor shape; start 0x20 means hidden
    int end_line = 4;
    [[nodiscard]] bool hidden() const { return (start_line & 0x20) != 0; }
    [[nodiscard]] bool block() const { return !hidden() && start_line == 0 && end_line >= 7; }
};

// A cell written from Unicode text that code page 437 cannot show: the character with the
// combining marks drawn over it. A cell whose base is 0 shows its code page 437 byte, as
// every cell written from code page 437 text does. A double-width character takes two
// cells: the first holds it, the second holds kWideRight.
constexpr char32_t kWideRight = 0x110000;  // beyond Unicode
struct CellText {
    char32_t base = 0;
    std::array<char32_t, kClusterMarks> marks{};
    friend bool operator==(const CellText&, const CellText&) = default;
};

// What a cell shows: the character and its marks (base 0 for the right half of a double-
// width character, which its left half covers), and the cells it takes (1 or 2; 0 for that
// right half). A double-width character that has lost its other half shows as a blank.
struct ShownCell {
    char32_t base = U' ';
    std::array<char32_t, kClusterMarks> marks{};
    int width = 1;
    int byte = -1;  // the code page 437 byte when the cell shows one
    // The character and its marks in UTF-8 ("" for a right half).
    [[nodiscard]] std::string utf8() const;
};

struct VideoState {
    std::array<uint8_t, kPages * kPageBytes> mem{};  // character byte, then attribute byte
    // The Unicode plane beside it, one entry per cell (page * 2000 + row * 80 + col). For a
    // cell with a Unicode character the byte holds its code page 437 form or '?' (' ' for
    // a right half), so that readers of the bytes alone see the nearest text.
    std::array<CellText, kPages * kRows * kCols> text{};
    int displayed = 0;  // the page on view
    std::array<CursorState, kPages> cursor{};
    int mode = 3;

    [[nodiscard]] static constexpr int offset(int page, int row, int col) {
        return page * kPageBytes + row * 160 + col * 2;
    }
    [[nodiscard]] static constexpr int text_index(int page, int row, int col) {
        return (page * kRows + row) * kCols + col;
    }
    [[nodiscard]] uint8_t ch(int page, int row, int col) const { return mem[offset(page, row, col)]; }
    [[nodiscard]] uint8_t attr(int page, int row, int col) const {
        return mem[offset(page, row, col) + 1];
    }
    [[nodiscard]] const CellText& cell_text(int page, int row, int col) const {
        return text[static_cast<size_t>(text_index(page, row, col))];
    }
    // What a person sees in the cell (row and col inside the page).
    [[nodiscard]] ShownCell shown(int page, int row, int col) const;
    // What a person sees in `count` cells from (row, col), running on through the rows, in
    // UTF-8; a double-width character counts as its two cells.
    [[nodiscard]] std::string shown_text(int page, int row, int col, int count) const;
};

// The one video memory of the process.
VideoState& video();

// ---------------------------------------------------------------- mouse driver model
// Positions are virtual pixels, 8 per cell; motion counters are mickeys, 8 per cell.
//
// The PC's pointer is relative and held inside the limits; a terminal's is absolute and
// can be anywhere. The driver keeps the PC's view: its position stops at the limits, a
// left press outside them does nothing (the PC pointer could not be there) while the
// right button acts wherever it is pressed, and motion counts the terminal pointer's moves.
// A press whose release arrives before any poll (a tap: both in one read) is still seen
// "down" by the next status poll, so that screens which poll the buttons see every click.
class MouseDriver {
public:
    // Driver function 0: reset; returns true when a mouse is installed.
    bool reset();
    void software_reset();  // function 0x21
    void show(bool on);     // functions 1 and 2 (a visibility counter, as a driver keeps)
    [[nodiscard]] bool visible() const { return visible_count_ > 0; }
    // Function 3: buttons (bit 0 left, bit 1 right) and position. The poll sees each press
    // not yet seen down, one per poll.
    void status(int& buttons, int& x, int& y);
    // The buttons as function 3 would report them, without counting as a poll.
    [[nodiscard]] int buttons() const;
    void position(int& x, int& y) const {
        x = x_;
        y = y_;
    }
    void set_position(int x, int y);           // function 4
    int presses(int button);                   // function 5: presses since last call, cleared
    void motion(int& dx, int& dy);             // function 11: mickeys since last call, cleared
    void set_limits_x(int min_x, int max_x);   // function 7
    void set_limits_y(int min_y, int max_y);   // function 8

    // Fed by the back-end: the pointer is now over cell (row, col) with these buttons down.
    void feed(int row, int col, int buttons);

    bool installed = false;
    // M_EXIST's answer for this back-end: -1 not asked yet, else 1 or 0 as the first reset
    // found a mouse. A new back-end gets a new driver, so it is asked again.
    int answer = -1;

private:
    void clamp();
    [[nodiscard]] bool inside_limits(int x, int y) const;
    int x_ = 0, y_ = 0;                  // the driver's pointer, inside the limits
    int pointer_x_ = 0, pointer_y_ = 0;  // the terminal's pointer, anywhere on the screen
    bool pointer_known_ = false;
    int min_x_ = 0, max_x_ = kCols * 8 - 8, min_y_ = 0, max_y_ = kRows * 8 - 8;
    int reported_ = 0;  // buttons down in the last report
    int ignored_ = 0;   // buttons pressed outside the limits: nothing until released
    int buttons_ = 0;   // buttons down as the driver reports them
    std::array<int, 2> press_count_{};
    std::array<int, 2> unseen_{};  // presses no poll has seen down yet
    int mickey_x_ = 0, mickey_y_ = 0;
    int visible_count_ = -1;
};

MouseDriver& mouse();

// ---------------------------------------------------------------- back-end
// A display back-end shows the displayed page and delivers keys and mouse reports.
// Keys are PC key bytes: a character code, or 0 followed by the extended scan code.
class Backend {
public:
    virtual ~Backend() = default;
    // Show what changed on the displayed page (called whenever the program waits or polls).
    virtual void present() = 0;
    // Gather pending input into the key queue and the mouse driver without blocking.
    virtual void pump() = 0;
    // Block until some input (a key or a mouse report) has been gathered.
    virtual void wait_input() = 0;
    virtual bool mouse_available() = 0;
    virtual void bell() = 0;
    // Milliseconds of the time of day (only differences matter), and a delay.
    virtual uint64_t now_ms() = 0;
    virtual void delay_ms(unsigned ms) = 0;
    // True when the user has asked to end the program (Ctrl-C) and it has not ended yet.
    // Asking does not take the request: the next pump or wait_input still ends the program.
    virtual bool stop_requested() { return false; }
};

// Installs a back-end with an empty key queue and a new mouse driver.
void set_backend(std::unique_ptr<Backend> backend);
Backend& backend();
bool has_backend();

// The PC keyboard buffer, filled by the back-end.
std::deque<uint8_t>& key_queue();
void push_key(int code);           // an ordinary key
void push_extended_key(int scan);  // 0 followed by scan
// A typed character: its code page 437 byte as an ordinary key where the code page has a
// printable one, else the extended key TypedUnicode (pckeys.h) carrying the character.
void push_typed_character(char32_t ch);
// The character of the TypedUnicode key read last (0 before any).
char32_t typed_character();

// Keyboard as the program sees it.
bool key_waiting();  // presents the screen, pumps, and tests the buffer
int read_key_byte(); // blocks; an extended key is two reads: 0, then the scan code
// Presents the screen and gathers what the terminal has sent into the key buffer and the
// mouse driver, even while keys are buffered (key_waiting reads nothing then); it blocks
// for a few milliseconds at most, when polled in a tight loop.
void read_input();

// Long work (a search, an output) calls this every few milliseconds: it shows the screen
// when it has not been shown for kKeepAliveMs, so that progress texts appear, and returns
// false once the user has asked to end the program (Ctrl-C): the work then stops, cleans up
// and returns, and the program's next poll for input ends it as Ctrl-C always does.
constexpr unsigned kKeepAliveMs = 40;
bool keep_alive();

// Clock and sound.
uint64_t now_ms();
void delay_ms(unsigned ms);
void bell();

// Thrown to end the program from deep inside a screen (a fatal message, Ctrl-C).
struct ProgramExit {
    int status;
};

}  // namespace plat

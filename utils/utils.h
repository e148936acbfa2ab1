// The UI toolkit: screen, window, input and menu routines. One routine per source file,
// named as the routine. Every routine takes the video page first and does nothing for a
// page outside 0..3; an attribute of -1 keeps the attribute already in the cell.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "delvekit.h"
#include "platform/pckeys.h"
#include "platform/platform.h"

namespace dk {

// A saved screen region: two bytes (character, attribute) per cell, and beside them the
// cells' Unicode plane; empty means none.
struct ScreenBlock {
    std::vector<uint8_t> bytes;
    std::vector<plat::CellText> text;  // one entry per cell

    [[nodiscard]] size_t size() const { return bytes.size(); }
    [[nodiscard]] bool empty() const { return bytes.empty(); }
    void release() {
        bytes = {};
        text = {};
    }
};

// ---------------------------------------------------------------- screen
void SETVMODE(int mode);
void SETVPAGE(int page);
void CUR_SET(int page, int row, int col);
void CUR_TYPE(int page, int type);
void W_CLEAR(int page, int top, int left, int bottom, int right, int attr);
void W_SCROLL(int page, int top, int left, int bottom, int right, int attr, int lines);
ScreenBlock W_SAVE(int page, int top, int left, int bottom, int right);
ScreenBlock W_RESTOR(int page, int top, int left, int bottom, int right, ScreenBlock& buffer,
                     int release);
ScreenBlock L_SAVE(int page, int row, int col, int count);
ScreenBlock L_RESTOR(int page, int row, int col, int count, ScreenBlock& buffer, int release);
void L_REVVID(int page, int row, int col, int count);
void L_ATTRIB(int page, int row, int col, int count, int attr);
void SHOWCHAR(int page, int row, int col, int attr, int ch);
// The string routines read code page 437 bytes, or UTF-8 when asked: then a count of
// characters is a count of cells (a double-width character takes two, and is never cut
// by the row's end or the count, a blank standing in), combining marks stay with their
// character, and bytes that are not UTF-8 show as U+FFFD.
void SHOWSTR(int page, int row, int col, int attr, std::string_view str,
             plat::TextForm form = plat::TextForm::Cp437);
void SHOWSTRI(int page, int row, int col, int attr, std::string_view str, int len,
              plat::TextForm form = plat::TextForm::Cp437);
void SHOWSTRH(int page, int row, int col, int attr, int hlattr, std::string_view str,
              plat::TextForm form = plat::TextForm::Cp437);
void SHOWBOX(int page, int top, int left, int bottom, int right, int attr, int hstyle,
             int vstyle);
void SHOWLINH(int page, int row, int left, int right, int attr, int style, int leftend,
              int rightend);
void SHOWLINV(int page, int col, int top, int bottom, int attr, int style, int topend,
              int bottomend);

// ---------------------------------------------------------------- input, sound, clock
void BEEP();
void BOOP(int frequency, int duration);
uint32_t GET_TIME();
int M_EXIST();
void M_RESET();
void M_CURSHO(int show);
void M_CURSET(int col, int row);
void M_SETLIM(int col_min, int col_max, int row_min, int row_max);
void M_STATUS(int& ax, int& bx, int& cx, int& dx);
void M_RETURN(int& left, int& right, int& x_motion, int& y_motion);
void GETINPUT(int& key, int& extent, int& x_move, int& y_move, int sense);
void STRK_ANY(int page, int row, int col, int attr);
void SKIPREAD(plat::File& file);

// Reads a waiting key as a key event: false when no key is waiting; otherwise extent 0
// with the character, or extent 1 with the extended scan code.
bool KEY_READ(int& extent, int& key);
// The mouse's cell and buttons (driver function 3, pixels divided by 8).
void M_CELL(int& row, int& col, int& buttons);
// Waits until no mouse button is held, reading input meanwhile (keys stay buffered), for
// kMouseReleaseWaitMs at most; returns at once when none is held.
inline constexpr unsigned kMouseReleaseWaitMs = 1000;
void M_WAITREL();
// The mouse's cell only, without counting as a poll.
void M_WHERE(int& row, int& col);

// ---------------------------------------------------------------- line editor
// Edits text in place at (row, col) in attr, the cursor starting at pos, at most maxlen
// (and 80) characters: 1 ended by Enter or a left button, 0 by Esc or a right button (the
// text is then as it was at the call), -1 for an invalid page.
// UTF-8 text is edited by character (with its combining marks) and maxlen counts cells.
int STR_EDIT(int page, int row, int col, int attr, std::string& text, int pos, int maxlen,
             plat::TextForm form = plat::TextForm::Cp437);
// Shows msg at (row, col) and edits a whole number after it (from text) until it lies
// within lo..hi, or is 0 or empty; STR_EDIT's result, or -1 for an invalid page.
int GET_LSTR(int page, int row, int col, int attr, std::string_view msg, std::string& text,
             int32_t lo, int32_t hi, int maxlen, plat::TextForm form = plat::TextForm::Cp437);

// ---------------------------------------------------------------- menus
int M_MENU(int page, int start, int save, int extkeys, pmenu& menu, const mmenu* mouse);

// A pop-up menu as a screen describes it: the menu box's corner, its colours, its options
// (highlight-prefixed), its title, the mouse's limits while it is open and the click
// regions that give keys. No message box.
struct MenuLayout {
    int top = 0, left = 0;
    MenuColours colours{};
    std::span<const char* const> options{};  // the first 20 are kept
    std::string_view title{};
    int x_min = 0, x_max = 79, y_min = 0, y_max = 24;
    std::span<const mmenu_key> keys{};  // the first 20 are kept
};
struct MenuRecords {
    pmenu menu;
    mmenu mouse;
};
// The menu and mouse descriptions of layout for M_MENU; the option list ends with an empty
// option.
MenuRecords M_DESCRIBE(const MenuLayout& layout);

// ---------------------------------------------------------------- disk
int DISKFREE(int page, int drive, int32_t needed);

// Directory data of a file: 2 for an existing ordinary file, with the packed time
// (hour << 11 | minute << 5) and date ((year - 1980) << 9 | month << 5 | day); any other
// result means the file cannot be used.
int F_GETDAT(const std::string& path, int& attrib, uint16_t& time, uint16_t& date,
             int32_t& size);

// ---------------------------------------------------------------- file dialogs
// The save-file dialog on rows row..row+3: 1 write anew (no such file, or overwrite
// chosen), 2 append (only when append_ok), 0 skipped, -1 for an invalid page.
// With UTF-8 the name (the host's file names) and `what` are shown and edited as UTF-8.
int F_TSTNAM(int page, int row, int attr, std::string& name, const std::string& what, int cursor,
             int append_ok, int maxlen, plat::TextForm form = plat::TextForm::Cp437);
// The details box of F_GETDAT's result (type 1 directory, 2 file) at (row, col); timedate
// holds the packed time in its low and the packed date in its high 16 bits.
void F_SHODAT(int page, int row, int col, int attr, int type, const std::string& name,
              int attrib, uint32_t timedate, int32_t size,
              plat::TextForm form = plat::TextForm::Cp437);
// The file selector on page: 1 when a file was chosen (name then holds its full path) or
// when name already names something that exists; 0 for Esc or an invalid page. mask is
// the file mask (the user may edit it), title ends the header, files not larger than
// sizemin are hidden, browse_ok enables Alt-B (the text viewer).
// With UTF-8 the names, the path, the masks and the title are shown and edited as UTF-8
// (the host's file names), each cell of the list 12 cells wide.
int F_SELECT(int page, std::string& name, std::string& mask, const std::string& title,
             int32_t sizemin, int browse_ok, plat::TextForm form = plat::TextForm::Cp437);
// Views a text file read-only on page; 0 when it cannot be opened, else 1 after Esc.
// Alt-S shows return_page for a moment when it differs from page.
// UTF-8 text (and a UTF-8 path in the header) is shown by cells, 78 to a line.
int F_VIEW(int page, const std::string& path, int return_page,
           plat::TextForm form = plat::TextForm::Cp437);

// ---------------------------------------------------------------- list screens
// The widgets the list screens share (index and term lists, query editor, record browser,
// full record display, field selection) and the menus; the repeat pacing of a held button
// after the session's settings is include/mousepacing.h.

// The scroll bar of a list: items n, rows top..bottom in column col, current item cur on
// row r of the page (from 0); the track and thumb in attr, the arrows that show items
// beyond the page in arrow_attr. thumb holds the row of the thumb drawn last (erased
// first) and receives the new one. Drawn only when the items do not fit the rows.
void SHOWSBAR(int page, int top, int bottom, int col, int attr, int arrow_attr, int32_t n,
              int32_t cur, int r, int& thumb);
// The key a click on the scroll bar's column gives (rows top..bottom): the end rows Up and
// Down, above the thumb PgUp, below it PgDn; the thumb nothing. The end rows scroll even
// when the list is short and no bar is drawn (shown == false); the other rows then do nothing.
bool SBAR_KEY(int line, int top, int bottom, int thumb, bool shown, int& key);

// Mouse at the opening of a screen: reset, confine to columns 0-79 and rows row_min..24,
// place on (col, row), show.
void M_OPEN(int row_min, int col, int row);

// Mouse buttons of a list screen, poll by poll. A button already held when the screen
// opens (or resumes after a dialog of its own) does nothing until it has been released, so
// that one press never acts in two screens; the right button gives one Esc per press.
struct ButtonTracker {
    int prev = 0;
    bool left_armed = true;
    // Reads the buttons at opening.
    void start();
    // The buttons of this poll: true for a left-button click to handle, sets esc for a new
    // right-button press; cell receives the mouse cell.
    bool poll(int& row, int& col, bool& esc);
};

// A click that is the second on the same cell within 1.5 s of the first (hundredths of a
// second, as GET_TIME counts): the lists, the query editor and the menus.
inline constexpr uint32_t kDoubleClick = 150;

// A click area over a key legend: columns x1..x2 of row y give the key (ext, key).
struct ClickArea {
    int x1, x2, y, ext, key;
};

}  // namespace dk

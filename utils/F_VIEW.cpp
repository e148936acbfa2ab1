// The text file viewer: a file shown read-only, 20 lines at a time, with a scroll bar.
// The lines are indexed once; each is read again from the file when it comes into view.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "platform/pckeys.h"
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

namespace {

// Records where each line of a file starts, then shows a window of 20 lines that moves over that
// index. F_VIEW opens the file, builds the index, draws the fixed header and hands file and index
// to a Viewer. Its loop turns keys and mouse clicks into the same key codes, which call the
// Viewer's moves. Each move changes the top line and draws the newly exposed lines by seeking in
// the file, so the file must stay open throughout. The position and scroll bar are refreshed
// separately, after the move.
constexpr int kTopRow = 4, kBottomRow = 23, kLinesPerPage = 20, kBarCol = 79;
// The width also serves as the right-hand column in the clear and scroll calls, which holds only
// because the text starts at column 1.
constexpr int kTextCol = 1, kTextWidth = 78;
// The header prints counts five digits wide and its cut notice spells out 25000, so both depend on
// this value.
constexpr size_t kMaxLines = 25000;
constexpr size_t kLineBuffer = 1000;  // a line's first 999 bytes are read; the rest is skipped
constexpr int kTextAttr = 0x70, kPageAttr = 0x7F, kHeadAttr = 0x4F, kValueAttr = 0x74;

// Offsets are in ascending order, and a line's number is its position in starts.
struct LineIndex {
    std::vector<int64_t> starts;
    bool cut = false;  // more lines than the index holds
};

// The start of every line: after each line feed, and the file's start unless it is empty.
LineIndex IndexLines(plat::File& file) {
    LineIndex index;
    std::vector<char> buf(1 << 16);
    int64_t offset = 0;
    // Kept across reads, so a line feed that ends one buffer still starts a line in the next. A
    // closing line feed adds no empty line: "ab\n" yields only offset 0, "ab\ncd" yields 0 and 3.
    bool at_line_start = true;
    for (;;) {
        const size_t n = file.read(buf.data(), buf.size());
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) {
            if (at_line_start) {
                // Tested only when a further line really begins, so a file of exactly 25000 lines
                // is not marked as cut.
                if (index.starts.size() == kMaxLines) {
                    index.cut = true;
                    return index;
                }
                index.starts.push_back(offset + static_cast<int64_t>(i));
                at_line_start = false;
            }
            // Runs after the start was recorded, so a blank line's own line feed both begins and
            // ends it.
            if (buf[i] == '\n') at_line_start = true;
        }
        offset += static_cast<int64_t>(n);
    }
    return index;
}

// Draws the text alone; callers clear or scroll the row first. The line must be a valid position
// in the index.
void DrawLine(int page, plat::File& file, const LineIndex& index, int line, int row,
              plat::TextForm form) {
    char buf[kLineBuffer];
    size_t n = 0;
    // A failed seek leaves n at 0, and the row gets empty text.
    if (file.seek(index.starts[static_cast<size_t>(line)])) n = file.read(buf, kLineBuffer - 1);
    size_t len = 0;
    while (len < n && buf[len] != '\n') ++len;
    // len < n means a line feed was found, so a CR is dropped only in front of one: "abc\r\n"
    // gives length 3, while a CR at the end of an unterminated last line stays.
    if (len > 0 && len < n && buf[len - 1] == '\r') --len;  // text reading drops the CR of CR LF
    if (form == plat::TextForm::Utf8) {  // 78 cells of the line
        SHOWSTRI(page, row, kTextCol, kTextAttr, std::string_view(buf, len), kTextWidth, form);
        return;
    }
    SHOWSTRI(page, row, kTextCol, kTextAttr, std::string_view(buf, std::min<size_t>(len, kTextWidth)),
             static_cast<int>(std::min<size_t>(len, kTextWidth)));
}

void DrawHeader(int page, const std::string& path, int lines, bool exchange, bool cut,
                plat::TextForm form) {
    // The whole page is cleared before the frame and header go on; the three header rows are then
    // cleared again in their own colour.
    W_CLEAR(page, 0, 0, 24, 79, kPageAttr);
    SHOWBOX(page, 3, 0, 24, 79, kPageAttr, 2, 2);
    CUR_TYPE(page, 0);
    W_CLEAR(page, 0, 0, 2, 79, kHeadAttr);
    SHOWSTR(page, 0, 0, kHeadAttr, "FILE:  ");
    // The path starts at column 7, so 57 cells end at column 63, short of the label at 65.
    const size_t shown = form == plat::TextForm::Cp437 ? 57 : plat::prefix_fitting(path, form, 57);
    SHOWSTR(page, 0, 7, kValueAttr, std::string_view(path).substr(0, shown), form);
    SHOWSTR(page, 0, 65, kHeadAttr, "Top line = ");
    char buf[16];
    // Printed from column 72, this puts the total in columns 75 to 79, right below the top line
    // number that ShowPosition writes.
    std::snprintf(buf, sizeof buf, "of %5d", lines);
    SHOWSTR(page, 1, 72, kHeadAttr, buf);
    SHOWSTR(page, 1, 0, kHeadAttr, "SCROLL:  MOUSE, or \x18,<PgUp>,<HOME>     <ESC>,<RMouse> - exit ");
    SHOWSTR(page, 2, 0, kHeadAttr, " INFO :            \x19,<PgDn>,<END>        ");
    if (exchange) SHOWSTR(page, 2, 39, kHeadAttr, "<Alt S> - exchange Screen  ");
    if (cut) SHOWSTR(page, 24, 24, kValueAttr, " VIEW CUT AFTER 25000 LINES ");
}

// Needs more than 20 lines, or the divisor could reach zero. thumb comes in as the row drawn last
// and goes out as the new one.
void DrawScrollBar(int page, int top, int lines, int& thumb) {
    // The old thumb is erased first; it may lie on an end row, whose arrow is redrawn below.
    SHOWCHAR(page, thumb, kBarCol, kPageAttr, 0xBA);
    // Stays within rows 5 to 22, between the arrows: with 100 lines and top 40, 720 / 81 is 8,
    // giving row 13. The two ends are set separately, so the thumb reaches an end row only when
    // the view is at that end.
    thumb = 5 + (top * 18) / (lines - 19);
    if (top + kLinesPerPage < lines) {
        SHOWCHAR(page, kBottomRow, kBarCol, kValueAttr, 0x1F);
    } else {
        SHOWCHAR(page, kBottomRow, kBarCol, kPageAttr, 0xBA);
        thumb = kBottomRow;
    }
    if (top > 0) {
        SHOWCHAR(page, kTopRow, kBarCol, kValueAttr, 0x1E);
    } else {
        SHOWCHAR(page, kTopRow, kBarCol, 0x0F, 0xBA);
        thumb = kTopRow;
    }
    SHOWCHAR(page, thumb, kBarCol, kPageAttr, 0xDB);
}

// A left click as the key it stands for.
std::optional<int> ClickKey(int row, int col, int thumb) {
    struct Area {
        int left, right, row, key;
    };
    // A negative key marks one that F_VIEW must report with extent 0, as Esc is; the others get
    // extent 1. Column bounds are inclusive.
    static constexpr Area areas[] = {
        {23, 23, 1, key::Up},   {23, 23, 2, key::Down}, {25, 30, 1, key::PgUp},
        {25, 30, 2, key::PgDn}, {32, 37, 1, key::Home}, {32, 36, 2, key::End},
        {45, 49, 1, -key::Esc}, {45, 50, 2, key::AltS},
    };
    for (const Area& a : areas)
        if (row == a.row && col >= a.left && col <= a.right) return a.key;
    if (col == kBarCol && row >= kTopRow && row <= kBottomRow) {
        if (row == kTopRow) return key::Up;
        if (row == kBottomRow) return key::Down;
        // The thumb's own row counts as below it and pages down.
        return row < thumb ? key::PgUp : key::PgDn;
    }
    return std::nullopt;
}

// Keeps top_ between 0 and the last full page, or at 0 when the file fits on one page. The file is
// held by reference and must outlive the object. Moves don't update the header, so ShowPosition
// has to follow them.
class Viewer {
public:
    Viewer(int page, plat::File& file, LineIndex index, plat::TextForm form)
        : page_(page), file_(file), index_(std::move(index)),
          lines_(static_cast<int>(index_.starts.size())), form_(form) {}

    void Home() {
        W_CLEAR(page_, kTopRow, kTextCol, kBottomRow, kTextWidth, kTextAttr);
        top_ = 0;
        for (int i = 0; i < std::min(lines_, kLinesPerPage); ++i)
            DrawLine(page_, file_, index_, i, kTopRow + i, form_);
    }
    void End() {
        // Home already shows all of a file this short, and the subtraction below would make top_
        // negative.
        if (lines_ <= kLinesPerPage) return;
        W_CLEAR(page_, kTopRow, kTextCol, kBottomRow, kTextWidth, kTextAttr);
        top_ = lines_ - kLinesPerPage;
        for (int i = 0; i < kLinesPerPage; ++i) DrawLine(page_, file_, index_, top_ + i, kTopRow + i, form_);
    }
    // Moves line by line, drawing only the row each scroll exposes. It stops at the first line, so
    // a page up from top 7 moves 7 lines.
    void Up(int count) {
        for (int i = 0; i < count && top_ > 0; ++i) {
            W_SCROLL(page_, kTopRow, kTextCol, kBottomRow, kTextWidth, kTextAttr, -1);
            --top_;
            DrawLine(page_, file_, index_, top_, kTopRow, form_);
        }
    }
    void Down(int count) {
        // Stops once the last file line is on the bottom row: with 50 lines, top_ ends at 30, as
        // 30 + 19 is 49.
        for (int i = 0; i < count && top_ + kLinesPerPage - 1 < lines_ - 1; ++i) {
            W_SCROLL(page_, kTopRow, kTextCol, kBottomRow, kTextWidth, kTextAttr, 1);
            ++top_;
            DrawLine(page_, file_, index_, top_ + kLinesPerPage - 1, kBottomRow, form_);
        }
    }
    void ShowPosition() {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%5d", top_ + 1);
        SHOWSTR(page_, 0, 75, kValueAttr, buf);
        // Skipping short files also keeps the divisor in DrawScrollBar at 2 or more.
        if (lines_ > kLinesPerPage) DrawScrollBar(page_, top_, lines_, thumb_);
    }
    [[nodiscard]] int thumb() const { return thumb_; }

private:
    int page_;
    plat::File& file_;
    LineIndex index_;
    // Must stay declared after index_: members are initialised in declaration order, and this one
    // counts the lines of the index already moved in.
    int lines_;
    plat::TextForm form_;
    int top_ = 0;
    // Remembers the drawn row, both to erase it on the next update and to let ClickKey tell above
    // from below.
    int thumb_ = kTopRow;
};

// Alt-S: the caller's page until a key or button.
void ExchangeScreen(int page, int return_page) {
    SETVPAGE(return_page);
    STRK_ANY(return_page, 0, 0, 12);
    SETVPAGE(page);
}

}  // namespace

// Returns 1 after a viewing and 0 if the page is invalid or the file won't open; in both failures
// the screen is untouched.
int F_VIEW(int page, const std::string& path, int return_page, plat::TextForm form) {
    if (!vmem::valid_page(page)) return 0;
    plat::File file;
    if (!file.open(path, "rt")) return 0;
    const int mouse_present = M_EXIST();
    LineIndex index = IndexLines(file);
    SETVPAGE(page);
    // Controls both the Alt-S hint in the header and the key itself, so exchanging needs a valid
    // page other than the viewer's own.
    const bool exchange = return_page != page && vmem::valid_page(return_page);
    DrawHeader(page, path, static_cast<int>(index.starts.size()), exchange, index.cut, form);
    if (mouse_present) {
        M_RESET();
        M_SETLIM(0, 79, 0, 23);
        M_CURSET(0, 0);
        M_CURSHO(1);
    }
    // The index is moved away here, so the header had to take its line count and cut flag
    // beforehand.
    Viewer view(page, file, std::move(index), form);
    view.Home();
    view.ShowPosition();
    int delay = 100, m_row = -1, m_col = -1;
    for (;;) {
        int extent = -1, code = 0;
        if (!KEY_READ(extent, code)) {
            extent = -1;
            if (!mouse_present) continue;
            int row = 0, col = 0, buttons = 0;
            M_CELL(row, col, buttons);
            // Tested before the left button, so pressing both exits.
            if (buttons & 2) {
                extent = 0;
                code = key::Esc;
            } else if (buttons & 1) {
                if (row == m_row && col == m_col) {
                    // Holding the button on one cell repeats its key ever faster: the wait shrinks
                    // from 100 ms by 2 each time until it reaches 4. Moving to another cell starts
                    // again at 100.
                    if (delay > 5) delay -= 2;
                } else {
                    delay = 100;
                    m_row = row;
                    m_col = col;
                }
                if (const auto k = ClickKey(row, col, view.thumb())) {
                    extent = *k < 0 ? 0 : 1;
                    code = *k < 0 ? -*k : *k;
                }
                plat::delay_ms(static_cast<unsigned>(delay));
            } else {
                // Forgetting the cell on release makes a new press there start at the slow rate.
                m_row = m_col = -1;
            }
        }
        if (extent == 0 && code == key::Esc) break;
        // Extent -1 means that no key or click came; plain keys other than Esc are ignored here
        // too.
        if (extent != 1) continue;
        switch (code) {
            case key::Home: view.Home(); break;
            case key::End: view.End(); break;
            case key::Up: view.Up(1); break;
            case key::PgUp: view.Up(kLinesPerPage); break;
            case key::Down: view.Down(1); break;
            case key::PgDn: view.Down(kLinesPerPage); break;
            case key::AltS:
                if (exchange) ExchangeScreen(page, return_page);
                break;
            // This continues the outer loop, so an unknown key doesn't redraw the position.
            default: continue;
        }
        view.ShowPosition();
    }
    file.close();
    if (mouse_present) {
        M_CURSHO(0);
        M_RESET();
    }
    SETVPAGE(page);
    // The header set cursor type 0; type 2 is set on leaving, whatever was in force before the
    // call.
    CUR_TYPE(page, 2);
    return 1;
}

}  // namespace dk

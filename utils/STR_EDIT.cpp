/*
 * Runs a one-line text editor on the screen. STR_EDIT polls mouse and keyboard, or reads key bytes
 * alone when there is no mouse, and hands each key to a LineEdit: extended codes move the cursor,
 * switch insert mode or delete, ordinary ones type, erase or end the edit. The caller's string is
 * changed directly, so a copy taken at the start serves Esc and the right button. After each key
 * that doesn't end the edit the line is redrawn, and at the end it is shown once more without
 * reversal.
 */
#include <algorithm>

#include "platform/pckeys.h"
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

namespace {

constexpr int kLineMax = 80;

bool IsPathStop(char c) { return c == '.' || c == '\\' || c == ':'; }

struct LineEdit {
    int page, row, col, attr;
    std::string& text;
    int maxlen;
    int cursor = 0;
    bool insert = false;
    int widest = 0;  // the most cells the text has covered during the edit

    int Len() const { return static_cast<int>(text.size()); }

    // The text in attr with its cells reversed, the cursor after it.
    void Draw() {
        SHOWSTRI(page, row, col, attr, text, Len());
        L_REVVID(page, row, col, Len());
        CUR_SET(page, row, col + cursor);
        widest = std::max(widest, Len());
    }
    // Cells from the text's end up to `old_len` get character 0 in attr.
    void ClearAfter(int old_len) {
        // Callers pass the length from before their change, as Draw covers just the present text
        // and would leave old characters behind it.
        for (int c = Len(); c < old_len; ++c) SHOWCHAR(page, row, col + c, attr, 0);
    }
    // Overstriking inside the text keeps its length, so it works even at maxlen. With maxlen 3,
    // text "abc" and cursor 1, a typed x gives "axc"; in insert mode, or with the cursor at the
    // end, it beeps instead.
    void Type(int ch) {
        const bool full = Len() >= maxlen;
        if (!insert && cursor < Len()) {
            text[static_cast<size_t>(cursor)] = static_cast<char>(ch);
        } else if (full) {
            BEEP();
            return;
        } else {
            text.insert(text.begin() + cursor, static_cast<char>(ch));
        }
        ++cursor;
    }
    // The position must lie below Len(); both callers make sure of that first.
    void Remove(int at) {
        const int old = Len();
        text.erase(static_cast<size_t>(at), 1);
        ClearAfter(old);
    }
    void Extended(int code) {
        const int old = Len();
        switch (code) {
            case key::Home: cursor = 0; break;
            case key::Left: cursor = std::max(0, cursor - 1); break;
            case key::Right: cursor = std::min(Len(), cursor + 1); break;
            case key::End: cursor = Len(); break;
            case key::Ins: insert = !insert; break;
            case key::Del:
                if (cursor < Len()) Remove(cursor);
                break;
            case key::CtrlLeft:
                // Steps at least once, so a cursor already on a stop moves on to the one before.
                // In "C:\A.B" it goes from 6 to 4, 2, 1 and 0.
                if (cursor > 0)
                    do --cursor;
                    while (cursor > 0 && !IsPathStop(text[static_cast<size_t>(cursor)]));
                break;
            case key::CtrlRight:
                if (cursor < Len())
                    do ++cursor;
                    while (cursor < Len() && !IsPathStop(text[static_cast<size_t>(cursor)]));
                break;
            case key::CtrlEnd:
                text.resize(static_cast<size_t>(cursor));
                ClearAfter(old);
                break;
            case key::CtrlHome:
                text.erase(0, static_cast<size_t>(cursor));
                cursor = 0;
                ClearAfter(old);
                break;
            default: break;
        }
    }
    // 1 Enter, 0 Esc, -1 to go on.
    int Ordinary(int code, const std::string& saved) {
        if (code == key::Enter || code == 10) return 1;
        if (code == key::Esc) {
            const int old = Len();
            text = saved;
            // The restored text may be shorter than the edited one, which would leave the cursor
            // past its end.
            cursor = std::min(cursor, Len());
            ClearAfter(old);
            return 0;
        }
        if (code == key::Backspace) {
            if (cursor > 0) {
                --cursor;
                Remove(cursor);
            }
        } else if (code >= 32 && code <= 126) {
            Type(code);
        }
        return -1;
    }
};

}  // namespace

// Edits text in place at (row, col): overstrike or insert, cursor keys, deletion keys,
// Enter or a left button (1), Esc or a right button (0, the text restored).
int STR_EDIT(int page, int row, int col, int attr, std::string& text, int pos, int maxlen) {
    if (!vmem::valid_page(page)) return -1;
    const int mouse_present = M_EXIST();

    // Cut before the copy is taken, so Esc returns the shortened text too.
    if (text.size() > kLineMax) text.resize(kLineMax);
    const std::string saved = text;
    // maxlen limits growth only; a starting text longer than it is kept.
    LineEdit ed{page, row, col, attr, text, std::clamp(maxlen, 0, kLineMax)};
    ed.cursor = std::clamp(pos, 0, ed.Len());
    SETVPAGE(page);
    CUR_TYPE(page, 2);
    ed.Draw();
    int left = 0, right = 0, dx = 0, dy = 0;
    if (mouse_present) M_RETURN(left, right, dx, dy);

    int result = -1;
    while (result == -1) {
        int extent = 0, code = 0;
        if (mouse_present) {
            M_RETURN(left, right, dx, dy);
            if (left) {
                result = 1;
                break;
            }
            if (right) {
                // Takes the same path as the Esc key, giving 0 with the text restored.
                result = ed.Ordinary(key::Esc, saved);
                break;
            }
            if (!KEY_READ(extent, code)) continue;
        } else {
            code = plat::read_key_byte();
            if (code == 0) {
                extent = 1;
                code = plat::read_key_byte();
            }
        }
        if (extent == 1) ed.Extended(code);
        else result = ed.Ordinary(code, saved);
        if (result == -1) ed.Draw();
    }
    // The text stands in attr again; cells it no longer covers are cleared.
    SHOWSTRI(page, row, col, attr, text, ed.Len());
    for (int c = ed.Len(); c < ed.widest; ++c) SHOWCHAR(page, row, col + c, attr, 0);
    CUR_TYPE(page, 0);
    return result;
}

}  // namespace dk

#include <algorithm>
#include <numeric>

#include "platform/cp437.h"
#include "platform/pckeys.h"
#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

namespace {

constexpr int kLineMax = 80;

// One character of the text as the editor moves over it: a byte of code page 437 text,
// or a cluster of UTF-8 text (a character and its combining marks), with its cells.
struct Unit {
    std::string bytes;
    int width = 1;
};

std::vector<Unit> SplitUnits(const std::string& text, plat::TextForm form) {
    std::vector<Unit> units;
    if (form == plat::TextForm::Cp437) {
        for (const char c : text) units.push_back({std::string(1, c), 1});
        return units;
    }
    plat::ClusterReader reader(text, form);
    plat::Cluster c;
    size_t start = 0;
    while (reader.next(c)) {
        units.push_back({text.substr(start, reader.offset() - start), c.width});
        start = reader.offset();
    }
    // Bytes that draw nothing after the last character (a joiner, a direction mark) stay
    // with it.
    if (!units.empty() && start < text.size()) units.back().bytes += text.substr(start);
    return units;
}

bool IsPathStop(const Unit& u) { return u.bytes == "." || u.bytes == "\\" || u.bytes == ":"; }

struct LineEdit {
    int page, row, col, attr;
    std::string& text;
    int maxlen;  // characters of code page 437 text; cells of UTF-8 text
    plat::TextForm form;
    std::vector<Unit> units;
    int cursor = 0;  // in units
    bool insert = false;
    int widest = 0;  // the most cells the text has covered during the edit

    int Len() const { return static_cast<int>(units.size()); }
    int CellsBefore(int end) const {
        int cells = 0;
        for (int i = 0; i < end; ++i) cells += units[static_cast<size_t>(i)].width;
        return cells;
    }
    int Cells() const { return CellsBefore(Len()); }
    void Load(const std::string& from) {
        units = SplitUnits(from, form);
        Store();
    }
    void Store() {
        text.clear();
        for (const Unit& u : units) text += u.bytes;
    }

    // The text in attr with its cells reversed, the cursor after it.
    void Draw() {
        SHOWSTRI(page, row, col, attr, text, Cells(), form);
        L_REVVID(page, row, col, Cells());
        CUR_SET(page, row, col + CellsBefore(cursor));
        widest = std::max(widest, Cells());
    }
    // Cells from the text's end up to `old_cells` get character 0 in attr.
    void ClearAfter(int old_cells) {
        for (int c = Cells(); c < old_cells; ++c) SHOWCHAR(page, row, col + c, attr, 0);
    }
    void Type(Unit u) {
        const bool replace = !insert && cursor < Len();
        const int freed = replace ? units[static_cast<size_t>(cursor)].width : 0;
        // Replacing never beeps unless it makes the text wider than the field.
        if (Cells() - freed + u.width > maxlen && u.width > freed) {
            BEEP();
            return;
        }
        const int old = Cells();
        if (replace) units[static_cast<size_t>(cursor)] = std::move(u);
        else units.insert(units.begin() + cursor, std::move(u));
        ++cursor;
        Store();
        ClearAfter(old);  // a narrow character over a wide one
    }
    // A combining mark typed on its own joins the character before the cursor.
    void TypeMark(char32_t mark) {
        if (cursor == 0) return;
        plat::append_utf8(units[static_cast<size_t>(cursor - 1)].bytes, mark);
        Store();
    }
    void Remove(int at) {
        const int old = Cells();
        units.erase(units.begin() + at);
        Store();
        ClearAfter(old);
    }
    void Extended(int code) {
        const int old = Cells();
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
                if (cursor > 0)
                    do --cursor;
                    while (cursor > 0 && !IsPathStop(units[static_cast<size_t>(cursor)]));
                break;
            case key::CtrlRight:
                if (cursor < Len())
                    do ++cursor;
                    while (cursor < Len() && !IsPathStop(units[static_cast<size_t>(cursor)]));
                break;
            case key::CtrlEnd:
                units.resize(static_cast<size_t>(cursor));
                Store();
                ClearAfter(old);
                break;
            case key::CtrlHome:
                units.erase(units.begin(), units.begin() + cursor);
                cursor = 0;
                Store();
                ClearAfter(old);
                break;
            case key::TypedUnicode:
                if (form == plat::TextForm::Utf8) TypeCharacter(plat::typed_character());
                break;
            default: break;
        }
    }
    void TypeCharacter(char32_t ch) {
        if (plat::is_combining_mark(ch)) {
            TypeMark(ch);
            return;
        }
        std::string bytes;
        plat::append_utf8(bytes, ch);
        Type({bytes, plat::char_width(ch)});
    }
    // 1 Enter, 0 Esc, -1 to go on.
    int Ordinary(int code, const std::string& saved) {
        if (code == key::Enter || code == 10) return 1;
        if (code == key::Esc) {
            const int old = Cells();
            Load(saved);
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
            Type({std::string(1, static_cast<char>(code)), 1});
        } else if (code >= 128 && form == plat::TextForm::Utf8) {
            // A code page 437 key byte: the character it stands for.
            TypeCharacter(plat::cp437_to_unicode(static_cast<uint8_t>(code)));
        }
        return -1;
    }
};

// The text cut to one screen line: 80 characters, or 80 cells of UTF-8 text.
void CutToLine(std::string& text, plat::TextForm form) {
    if (form == plat::TextForm::Cp437) {
        if (text.size() > kLineMax) text.resize(kLineMax);
        return;
    }
    text.resize(plat::prefix_fitting(text, form, kLineMax));
}

}  // namespace

// Edits text in place at (row, col): overstrike or insert, cursor keys, deletion keys,
// Enter or a left button (1), Esc or a right button (0, the text restored). UTF-8 text is
// edited by character (a character with its combining marks), its length counted in cells.
int STR_EDIT(int page, int row, int col, int attr, std::string& text, int pos, int maxlen,
             plat::TextForm form) {
    if (!vmem::valid_page(page)) return -1;
    const int mouse_present = M_EXIST();

    CutToLine(text, form);
    const std::string saved = text;
    LineEdit ed{page, row, col, attr, text, std::clamp(maxlen, 0, kLineMax), form, {}};
    ed.Load(text);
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
    SHOWSTRI(page, row, col, attr, text, ed.Cells(), form);
    for (int c = ed.Cells(); c < ed.widest; ++c) SHOWCHAR(page, row, col + c, attr, 0);
    CUR_TYPE(page, 0);
    return result;
}

}  // namespace dk

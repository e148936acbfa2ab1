#include <algorithm>

#include "colours.h"
#include "dbtext.h"
#include "show/show.h"
#include "utils/utils.h"

namespace dk {

// Draws laid-out line `line` on row loc: the name part at column 2, then the text part
// from offset col at FD_LineCol, at most a panel's width.
void ShowRecLine(int loc, int line, int col, int hl_color) {
    if (line < 0 || line >= kMaxRecLines) return;
    const auto& [name, txt] = RecLine[static_cast<size_t>(line)];
    if (DbTextBytes() == plat::TextForm::Utf8) {  // offset and width in cells
        if (name.Len > 0 && name.Txt != nullptr)
            ShowDbText(0, loc, 2, Attr(Role::FieldName), {reinterpret_cast<const char*>(name.Txt), name.Len}, FD_NameLen);
        if (txt.Txt != nullptr)
            WriteTextHilite(loc, FD_LineCol, col, ChPerPnl, Attr(Role::ListText), hl_color, {txt.Txt, txt.Len});
        return;
    }
    if (name.Len > 0 && name.Txt != nullptr)
        SHOWSTRI(0, loc, 2, Attr(Role::FieldName),
                 {reinterpret_cast<const char*>(name.Txt), name.Len}, name.Len);
    if (txt.Len > col && txt.Txt != nullptr) {
        const int n = std::min<int>(ChPerPnl, txt.Len - col);
        WriteStringHilite(loc, FD_LineCol, n, Attr(Role::ListText), hl_color,
                          {txt.Txt + col, static_cast<size_t>(txt.Len - col)});
    }
}

}  // namespace dk

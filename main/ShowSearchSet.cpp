#include <algorithm>
#include <cstdio>
#include <string>

#include "dbtext.h"
#include "main/main.h"
#include "utils/utils.h"

namespace dk {

namespace {
// Text terms ('3' and '8') show whole; terms of other types lose their first two characters.
std::string PanelTerm(const std::string& term, char type) {
    if (type == '3' || type == '8') return term.substr(0, 23);
    return term.size() > 2 ? term.substr(2, 21) : std::string();
}

constexpr int kTermCells = 23;
constexpr int kTerm2Cells = 21;

}  // namespace

// One line of the query panel: operator, index, term(s) and count on row numset + 5.
void ShowSearchSet(int page, int numset, int color) {
    if (numset < 0 || numset > kMaxSets) return;
    const SearchSetData& s = SearchSet[static_cast<size_t>(numset)];
    const int row = numset + 5;
    const int logic = (s.Logic >= 0 && s.Logic <= 3) ? s.Logic : 0;
    SHOWSTR(page, row, 2, color, LogicTxt[static_cast<size_t>(logic)]);
    ShowDbText(page, row, 8, color, s.IndexName, std::min(12, DbTextWidth(s.IndexName)));
    if (DbTextBytes() == plat::TextForm::Utf8)  // cut by cells, never inside a character
        SHOWSTRI(page, row, 23, color, PanelTerm(s.Term1, s.IndexType), kTermCells, plat::TextForm::Utf8);
    else
        SHOWSTR(page, row, 23, color, PanelTerm(s.Term1, s.IndexType));
    if (!s.Term2.empty()) {
        const char* connector = s.AdjDist != 0 ? AdjStr : ToStr;
        SHOWSTR(page, row, s.AdjDist != 0 ? 42 : 43, color, connector);
        if (DbTextBytes() == plat::TextForm::Utf8)
            SHOWSTRI(page, row, 47, color, PanelTerm(s.Term2, s.IndexType), kTerm2Cells, plat::TextForm::Utf8);
        else
            SHOWSTR(page, row, 47, color, PanelTerm(s.Term2, s.IndexType).substr(0, 21));
    }
    char count[16];
    std::snprintf(count, sizeof count, "%7ld", static_cast<long>(s.Count));
    SHOWSTR(page, row, 71, color, count);
}

}  // namespace dk

#include <algorithm>
#include <cstdio>
#include <string>

#include "gets/gets.h"
#include "query/termwindow.h"
#include "utils/utils.h"

namespace dk {

namespace {
constexpr int kTermColumns = 23;
}

// The term right-aligned in 23 columns (cells), twelve blanks, the count right-aligned in 7.
void ShowTerm(int termnum, int row, int col, int color) {
    if (termnum < 0 || termnum >= kLV2Entries) return;
    const LV2Struct& e = LV2Info[static_cast<size_t>(termnum)];
    const std::string term(TermText(e.Term, sizeof e.Term));
    char count[16];
    std::snprintf(count, sizeof count, "%7lu", static_cast<unsigned long>(e.Count));
    // Right-aligned by the cells the term takes (a byte each in code page 437).
    const plat::TextForm form = DbTextBytes();
    const int pad = std::max(0, kTermColumns - plat::display_width(term, form));
    SHOWSTR(0, row, col, color, std::string(static_cast<size_t>(pad), ' ') + term + "            " + count, form);
}

}  // namespace dk

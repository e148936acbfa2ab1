#include <cstdio>
#include <string>

#include "gets/gets.h"
#include "query/termwindow.h"
#include "utils/utils.h"

namespace dk {

// The term right-aligned in 23 columns, twelve blanks, the count right-aligned in 7.
void ShowTerm(int termnum, int row, int col, int color) {
    if (termnum < 0 || termnum >= kLV2Entries) return;
    const LV2Struct& e = LV2Info[static_cast<size_t>(termnum)];
    const std::string term(TermText(e.Term, sizeof e.Term));
    char line[64];
    std::snprintf(line, sizeof line, "%23s            %7lu", term.c_str(),
                  static_cast<unsigned long>(e.Count));
    SHOWSTR(0, row, col, color, line);
}

}  // namespace dk

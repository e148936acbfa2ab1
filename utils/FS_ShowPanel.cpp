#include "utils/fselect.h"
#include "utils/utils.h"

namespace dk {

// Five columns of 20 entries, filled column by column; each entry cut to its 12-character
// cell, a directory shown without its leading blank.
void FS_ShowPanel(int panel) {
    FS_State& s = FS();
    W_CLEAR(s.Page, kFS_TopRow, 1, kFS_BottomRow, 78, 7);
    for (int i = 0; i < kFS_PanelSize; ++i) {
        const int index = (panel - 1) * kFS_PanelSize + i;
        if (index < 0 || index >= s.TotNames) break;
        const FS_Entry& e = s.Names[static_cast<size_t>(index)];
        const std::string shown = e.kind == FS_Entry::Directory ? e.form.substr(1) : e.form;
        const int cells = s.Form == plat::TextForm::Cp437
                              ? std::min<int>(static_cast<int>(shown.size()), kFS_CellWidth)
                              : kFS_CellWidth;
        SHOWSTRI(s.Page, kFS_TopRow + i % 20, kFS_FirstCol + (i / 20) * kFS_ColStep, 7, shown, cells,
                 s.Form);
    }
}

}  // namespace dk

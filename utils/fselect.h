// The file selector's module state and helpers (one selector at a time).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/unicode_text.h"

namespace dk {

// One entry of the name list. `form` is what is sorted and shown: a directory as
// " <NAME>", a file as its name padded to 8 then its extension with the dot, a drive as
// "[ X: ] ". `name` is the entry's real name, chosen whole whatever its length.
struct FS_Entry {
    enum Kind { Directory, File, Drive };
    std::string form;
    std::string name;
    Kind kind = File;
};

struct FS_State {
    std::vector<FS_Entry> Names;
    int TotNames = 0, TotDirs = 0, TotFiles = 0, TotDrives = 0;
    int NumPanels = 1, CurPanel = 1;
    int Attr = 0x17;
    int Page = 0;
    std::string DrvLtrs;
    char CurDrvLtr = 'C';
    std::string DirMask = "*.*";
    plat::TextForm Form = plat::TextForm::Cp437;  // how names are shown and edited
};
FS_State& FS();

constexpr int kFS_PanelSize = 100;
constexpr int kFS_TopRow = 4, kFS_BottomRow = 23, kFS_FirstCol = 2, kFS_LastCol = 66;
constexpr int kFS_ColStep = 16, kFS_CellWidth = 12;

// The list index of the cell at (row, col) of the current panel.
inline int FS_Index(int row, int col) {
    return (FS().CurPanel - 1) * kFS_PanelSize + ((col - kFS_FirstCol) / kFS_ColStep) * 20 +
           (row - kFS_TopRow);
}

// Builds the sorted list of the current directory: 1, or 0 when it cannot be allocated.
int FS_FindNames(const std::string& dirmask, const std::string& filemask, int32_t sizemin);
// Byte-wise comparison of two entry forms: < 0, 0 or > 0.
int FS_Compare(const std::string& a, const std::string& b);
// Draws one panel of 100 entries.
void FS_ShowPanel(int panel);
// The entry at (row, col): 0 none (a low tone), 1 a drive ("X:"), 2 a directory, 3 a file.
int FS_GetName(std::string& name, int row, int col);
// The key help screen, until a key is pressed.
void FS_ShowHelp(int browse_ok);

}  // namespace dk

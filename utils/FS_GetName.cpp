/*
 * Finds the entry under a bar position and returns its kind with its name: 1 drive, 2 directory, 3
 * file, or 0 with a tone for an empty cell.
 */
#include "utils/fselect.h"
#include "utils/utils.h"

namespace dk {

int FS_GetName(std::string& name, int row, int col) {
    const FS_State& s = FS();
    const int index = FS_Index(row, col);
    if (index < 0 || index >= s.TotNames) {
        BOOP(50, 500);
        return 0;
    }
    const FS_Entry& e = s.Names[static_cast<size_t>(index)];
    name = e.name;
    switch (e.kind) {
        case FS_Entry::Drive: return 1;
        case FS_Entry::Directory: return name.empty() ? 0 : 2;
        case FS_Entry::File: return name.empty() ? 0 : 3;
    }
    return 0;
}

}  // namespace dk

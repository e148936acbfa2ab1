// File/Load: a search-set file chosen in the file selector, appended to the query when it
// was made for these database files.
#include <string>

#include "colours.h"
#include "delvekit.h"
#include "querypanel.h"
#include "main/main.h"
#include "query/setfile.h"
#include "utils/utils.h"

namespace dk {

int LoadSetFile() {
    std::string mask = "*.SET";
    const std::string previous_name = SetName;
    SetName = "ABCDEFGH.IJK";
    SETVPAGE(1);
    int result = 0;
    if (F_SELECT(1, SetName, mask, "SearchSet File Load", 1, 1) == 0) {
        SetName = previous_name;  // the last saved or loaded name stays the proposal
    } else {
        plat::File file;
        if (!file.open(SetName, "rt")) {
            ShowCouldNotOpen(1, 21, Attr(Role::Plain), SetName);
            STRK_ANY(1, 22, 4, Attr(Role::Plain));
        } else {
            const int before = NumSets;
            result = ReadSetFile(file);
            if (result == kSetFileLoaded) {
                W_CLEAR(0, 3, 0, 20, 79, Attr(Role::WorkArea));
                ShowMainBox(0);
                for (int i = before; i < NumSets; ++i) ShowSearchSet(0, i, Attr(Role::ListText));
            }
        }
    }
    SETVPAGE(0);
    CUR_TYPE(0, 0);
    return result;
}

}  // namespace dk

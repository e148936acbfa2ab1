#include "colours.h"
#include "gets/gets.h"
#include "querypanel.h"
#include "utils/utils.h"

namespace dk {

// The chain of dialogs that builds one set: logic (not for the first set), index, term.
// Esc in the index list goes back to the logic menu; Esc there abandons the set.
int GetSearchSet(int querynum, int input_indexnum, const std::string& input_term,
                 int input_opnum) {
    W_CLEAR(0, 3, 0, 20, 79, Attr(Role::WorkArea));
    W_CLEAR(0, 21, 0, 24, 79, Attr(Role::LegendText));
    ShowScrollMenu();
    if (querynum == 0) return GetIndex(0, input_indexnum, input_term, 0);
    for (;;) {
        const int logic = GetLogic(input_opnum);
        if (logic == -1) return -1;
        const int result = GetIndex(querynum, input_indexnum, input_term, logic);
        if (result != -1) return result;
    }
}

}  // namespace dk

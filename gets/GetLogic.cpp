/*
 * Offers And, Or and Not in a choice menu; on -1 GetSearchSet abandons the set.
 */
#include "gets/gets.h"
#include "gets/gets_internal.h"

namespace dk {

int GetLogic(int opnum) {
    static const char* const options[] = {"\001And         ", "\001Or", "\001Not", nullptr};
    const ChoiceMenu menu{" SELECT LOGIC ", 3, 4, " OPERATORS ", options, 4,
                          &RunMemory().last_op};
    return RunChoiceMenu(menu, opnum);
}

}  // namespace dk

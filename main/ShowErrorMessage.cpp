#include <string>

#include "colours.h"
#include "main/main.h"
#include "utils/utils.h"

namespace dk {

// Shows a numbered message centred on row 0 in blinking white on red with a beep. The
// fatal form (exitcode 1) ends the program; the other waits for a key and redraws the
// title line.
void ShowErrorMessage(int err_num, int exitcode) {
    if (err_num < 0 || err_num >= static_cast<int>(err_messages.size())) return;
    const std::string msg = err_messages[static_cast<size_t>(err_num)];
    SHOWSTR(0, 0, 39 - static_cast<int>(msg.size()) / 2, 0xCF, msg);
    BEEP();
    if (exitcode == 1) {
        ExitMessages().push_back(msg);
        throw plat::ProgramExit{1};
    }
    STRK_ANY(0, 1, 17, Attr(Role::Prompt));
    SHOWSTR(0, 0, 2, Attr(Role::Title), QK_Header);
}

}  // namespace dk

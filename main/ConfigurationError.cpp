/*
 * Shows a configuration failure on page 0, cut to the 80 columns of a row, queues the full text in
 * ExitMessages() and ends the run by throwing ProgramExit with status 1.
 */
#include <string>

#include "colours.h"
#include "main/main.h"
#include "utils/utils.h"

namespace dk {

void ConfigurationError(const std::string& what) {
    const std::string msg = ConfigurationErrorText(what);
    SHOWSTR(0, 10, 0, Attr(Role::Plain), msg.substr(0, 80));
    BEEP();
    ExitMessages().push_back(msg);
    throw plat::ProgramExit{1};
}

}  // namespace dk

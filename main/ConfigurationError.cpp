#include <string>

#include "main/main.h"
#include "utils/utils.h"

namespace dk {

void ConfigurationError(const std::string& what) {
    const std::string msg = ConfigurationErrorText(what);
    SHOWSTR(0, 10, 0, Color1, msg.substr(0, 80));
    BEEP();
    ExitMessages().push_back(msg);
    throw plat::ProgramExit{1};
}

}  // namespace dk

#include "main/main.h"
#include "utils/utils.h"
#include "platform/platform.h"

namespace dk {

// Runs one session on the installed back-end; the exit status of the program.
int RunDelvekit(const std::vector<std::string>& args) {
    ResetSession();
    plat::load_drive_environment();
    try {
        StartUp(args);
        MainMenu();
        return 0;
    } catch (const plat::ProgramExit& e) {
        if (e.status == 130) DeleteOwnTempFiles();
        CUR_TYPE(0, 2);
        return e.status;
    }
}

}  // namespace dk

// Start-up on the screen: the program clears its screen, finds its mouse and its help file,
// then starts the session (session/startup.h) with everything it reports drawn.
#include <string>

#include "colours.h"
#include "help/help.h"
#include "main/main.h"
#include "utils/utils.h"

namespace dk {

namespace {

void ShowDroppedIndex(int n, const std::string& name) {
    SHOWSTR(0, 0, 10, Attr(Role::StartupWarning),
            "WARNING:  THE FOLLOWING INDEXES WILL NOT BE USED.");
    SHOWSTR(0, n % 21 + 3, (n / 21) * 16 - (n / 105) * 80, Attr(Role::StartupWarning), name);
}

// The program's report: everything on the screen, fatal messages also kept for standard
// error.
class ScreenStartUpReport final : public StartUpReport {
public:
    void cannot_open(const std::string& file_name, int line) override { ShowFileErrorMessage(file_name, line); }
    [[noreturn]] void fatal(int err_num) override {
        ShowErrorMessage(err_num, 1);
        throw plat::ProgramExit{1};  // for a number outside the table
    }
    [[noreturn]] void configuration_error(const std::string& what) override { ConfigurationError(what); }
    void dropped_index(int n, const std::string& name) override { ShowDroppedIndex(n, name); }
    void dropped_indexes_listed() override {
        BEEP();
        STRK_ANY(0, 24, 10, Attr(Role::Prompt));
    }
    // The usage help; problem, when given, says what was wrong with the command line and
    // is left for the shell after the help's text.
    [[noreturn]] void usage(const std::string& problem) override {
        BEEP();
        HelpScreens(0, 0);
        if (!problem.empty()) ExitMessages().push_back(problem);
        CUR_SET(0, 23, 0);
        CUR_TYPE(0, 2);
        throw plat::ProgramExit{2};
    }
};

// The program's help file: beside the program; for an installed program (PREFIX\bin)
// whose directory holds none, PREFIX\share\delvekit\DELVEKIT.HLP where that exists.
std::string ProgramHelpPath(const std::string& program) {
    const size_t cut = program.rfind('\\');
    const std::string dir = cut == std::string::npos ? std::string() : program.substr(0, cut);
    const std::string beside = dir + "\\DELVEKIT.HLP";
    if (plat::file_exists(beside)) return beside;
    const size_t up = dir.rfind('\\');
    if (up == std::string::npos) return beside;
    const std::string installed = dir.substr(0, up) + "\\share\\delvekit\\DELVEKIT.HLP";
    return plat::file_exists(installed) ? installed : beside;
}

}  // namespace

void StartUp(const std::vector<std::string>& args) {
    SETVMODE(3);
    W_CLEAR(0, 0, 0, 23, 79, 0x07);
    Mouse = static_cast<int16_t>(M_EXIST());
    // The program's help is shown on screens only: a batch session does not look for it.
    QKHelp = ProgramHelpPath(plat::program_dos_path());
    ScreenStartUpReport report;
    StartSession(args, report);
    for (auto& w : WorkBuffer) w.assign(kWorkBufferSize, 0);
}

}  // namespace dk

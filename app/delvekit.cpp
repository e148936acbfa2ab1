// The interactive program: the terminal back-end around one session.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "main/main.h"
#include "platform/dosfs.h"
#include "platform/platform.h"
#include "platform/safe_text.h"
#include "platform/terminal.h"
#include "version.h"

namespace {

// AnswerInformationRequest writes this text with fputs, not as a printf format, so a percent sign
// in it would need no doubling.
constexpr const char* kUsage =
    "usage: delvekit CFGBASE DRIVE [COMMAND...]\n"
    "       delvekit --help | --version\n"
    "\n"
    "Searches and reads the database that CFGBASE.cfg describes on an 80 x 25 text\n"
    "screen (a terminal of at least that size), with keyboard and mouse; F1 shows help\n"
    "on every screen. Run it in the directory that holds CFGBASE.cfg: the temporary hit\n"
    "files of a search are written there.\n"
    "\n"
    "  DRIVE      the database drive letter, or X=DIR to map drive X to directory DIR\n"
    "  COMMAND    configuration commands, after those of the configuration file:\n"
    "               /B     monochrome colours\n"
    "               /M=n   mouse repeat delay in milliseconds (1 to 1000)\n"
    "               /P=path  directory proposed for output files\n"
    "               /N=n   field-name characters in the record display (0 to 12)\n"
    "               /D=c   /G=path   /L=n (0 to 7)   stored only\n"
    "  --help     print this help and end\n"
    "  --version  print the release and end\n"
    "\n"
    "Environment: DELVEKIT_DRIVE_X=DIR maps drive X to DIR; DELVEKIT_NOMOUSE=1 turns the\n"
    "mouse off; DELVEKIT_PRINTER is the command that prints.\n"
    "\n"
    "Exit status: 0 after Quit; 1 when start-up fails; 2 for too few arguments or a bad\n"
    "command; 130 after Ctrl-C.\n";

// --help and --version as the first argument answer without a terminal; -1 otherwise.
int AnswerInformationRequest(const std::vector<std::string>& args) {
    // args[0] is the program name, so a size below 2 means there is no argument, and args[1] must
    // not be read.
    if (args.size() < 2) return -1;
    if (args[1] == "--help" || args[1] == "-h") {
        std::fputs(kUsage, stdout);
    } else if (args[1] == "--version") {
        std::printf("delvekit %s\n", kDelvekitVersion);
    } else {
        return -1;
    }
    // Standard output may be buffered, so a full disk can show up only at the flush; ferror also
    // catches a write that failed earlier. Either one turns the status into 1.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // Both 0 and 1 end the process here, before a back-end is made; only -1 goes on to the
    // session.
    if (const int status = AnswerInformationRequest(args); status >= 0) return status;
    plat::keep_running_past_file_size_limit();
    try {
        plat::set_backend(plat::make_terminal_backend());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "delvekit: %s\n", plat::safe_text(e.what()).c_str());
        return 1;
    }
    // Stays 1 when RunDelvekit throws, so an exception ends the process as a failure.
    int status = 1;
    try {
        status = dk::RunDelvekit(args);
    } catch (const std::exception& e) {
        // The terminal is shut down before the message is printed, so that the text does not land
        // on the session's screen. This path then reaches the second terminal_shutdown below, so
        // that call has to tolerate being repeated.
        plat::terminal_shutdown();
        std::fprintf(stderr, "delvekit: %s\n", plat::safe_text(e.what()).c_str());
    }
    plat::terminal_shutdown();
    plat::set_backend(nullptr);
    // Exit messages wait until the terminal is shut down, and are printed after an exception too.
    for (const auto& m : dk::ExitMessages()) std::fprintf(stderr, "%s\n", plat::safe_text(m).c_str());
    return status;
}

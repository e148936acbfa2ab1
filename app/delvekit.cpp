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

// Installs the terminal back-end, runs one session with the command-line arguments and prints the
// session's exit messages last, when the terminal has been shut down.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    plat::keep_running_past_file_size_limit();
    try {
        plat::set_backend(plat::make_terminal_backend());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "delvekit: %s\n", plat::safe_text(e.what()).c_str());
        return 1;
    }
    int status = 1;
    try {
        status = dk::RunDelvekit(args);
    } catch (const std::exception& e) {
        // Comes before the message, which must not go to a screen the back-end still holds.
        plat::terminal_shutdown();
        std::fprintf(stderr, "delvekit: %s\n", plat::safe_text(e.what()).c_str());
    }
    // Runs after an exception too, as a second shutdown.
    plat::terminal_shutdown();
    plat::set_backend(nullptr);
    for (const auto& m : dk::ExitMessages()) std::fprintf(stderr, "%s\n", plat::safe_text(m).c_str());
    return status;
}

// The interactive program: the terminal back-end around one session.
#include <cstdio>
#include <string>
#include <vector>

#include "main/main.h"
#include "platform/platform.h"
#if __has_include("platform/terminal.h")
#include "platform/terminal.h"
#define DK_HAVE_TERMINAL 1
#else
#include "platform/headless.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
#ifdef DK_HAVE_TERMINAL
    plat::set_backend(plat::make_terminal_backend());
#else
    plat::set_backend(std::make_unique<plat::HeadlessBackend>(false));
#endif
    const int status = dk::RunDelvekit(args);
    plat::set_backend(nullptr);  // restores the terminal
    for (const auto& m : dk::ExitMessages()) std::fprintf(stderr, "%s\n", m.c_str());
    return status;
}

// A toolkit screen in the real terminal back-end, for the end-to-end tests: shows each
// argument as a line of UTF-8 text (row 2 on), a code page 437 line and a box; at the
// first key writes an X into column 2 of row 2 and the next lines' first cells, and ends
// at the second key.
#include <cstdio>
#include <exception>

#include "platform/terminal.h"
#include "utils/utils.h"

int main(int argc, char** argv) {
    try {
        plat::set_backend(plat::make_terminal_backend());
        dk::SETVMODE(3);
        dk::SHOWSTR(0, 0, 0, 0x1F, "DEMO caf\x82 \xC9\xCD\xBB");
        for (int i = 1; i < argc && i < 20; ++i)
            dk::SHOWSTR(0, 1 + i, 0, 0x07, argv[i], plat::TextForm::Utf8);
        dk::SHOWBOX(0, 22, 10, 24, 30, 0x30, 1, 1);
        dk::SHOWSTR(0, 23, 12, 0x30, "READY", plat::TextForm::Utf8);
        plat::read_key_byte();
        for (int row = 2; row < 2 + argc - 1 && row < 21; ++row) dk::SHOWSTR(0, row, row == 2 ? 2 : 0, 0x07, "X");
        dk::SHOWSTR(0, 23, 12, 0x30, "AGAIN", plat::TextForm::Utf8);
        plat::read_key_byte();
        plat::terminal_shutdown();
        plat::set_backend(nullptr);
    } catch (const std::exception& e) {
        plat::terminal_shutdown();
        std::fprintf(stderr, "screen_demo: %s\n", e.what());
        return 1;
    }
    return 0;
}

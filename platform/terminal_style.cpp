#include "platform/terminal_style.h"

#include <array>
#include <cstddef>

namespace plat::term {

namespace {
// Swaps bits 0 and 2 and keeps bit 1: 1 becomes 4, 6 becomes 3.
constexpr std::array<int, 8> kCgaToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// CGA background colours that mark a bar or a message rather than an area.
bool marking_background(int bg) { return bg != 0 && bg != 1 && bg != 3; }
}  // namespace

CellStyle cell_style(uint8_t attr, ColorDepth depth) {
    CellStyle s;
    const int fg = attr & 0x07;
    const bool intense = (attr & 0x08) != 0;
    const int bg = (attr >> 4) & 0x07;
    s.blink = (attr & 0x80) != 0;
    switch (depth) {
        case ColorDepth::None:
            s.reverse = marking_background(bg);
            s.bold = intense;
            s.underline = fg != 0 && fg != 7;
            break;
        case ColorDepth::Eight:
            s.fg = kCgaToAnsi[static_cast<std::size_t>(fg)];
            s.bg = kCgaToAnsi[static_cast<std::size_t>(bg)];
            s.bold = intense;
            break;
        case ColorDepth::Sixteen:
            s.fg = kCgaToAnsi[static_cast<std::size_t>(fg)] + (intense ? 8 : 0);
            s.bg = kCgaToAnsi[static_cast<std::size_t>(bg)];
            break;
    }
    return s;
}

// The masks bound the index whatever the fields hold; fg 12 on bg 4 gives 12 * 8 + 4 = 100.
int color_combination(const CellStyle& style) { return (style.fg & 15) * 8 + (style.bg & 7); }

}  // namespace plat::term

#include "platform/terminal_style.h"

#include <array>
#include <cstddef>

namespace plat::term {

namespace {
constexpr std::array<int, 8> kCgaToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
}

CellStyle cell_style(uint8_t attr, ColorDepth depth) {
    CellStyle s;
    const int fg = attr & 0x07;
    const bool intense = (attr & 0x08) != 0;
    const int bg = (attr >> 4) & 0x07;
    s.blink = (attr & 0x80) != 0;
    switch (depth) {
        case ColorDepth::None:
            s.reverse = bg != 0;
            s.bold = intense;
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

int color_combination(const CellStyle& style) { return (style.fg & 15) * 8 + (style.bg & 7); }

}  // namespace plat::term

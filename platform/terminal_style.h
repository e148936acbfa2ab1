// How a PC text attribute looks in a terminal: colour numbers in ANSI order and the
// attributes that stand in for intensity and blink.
#pragma once

#include <cstdint>

namespace plat::term {

enum class ColorDepth {
    None,     // monochrome: attributes stand in for the colours (see cell_style)
    Eight,    // 8 colours: intensity as bold
    Sixteen,  // 16 or more colours: intensity as colours 8-15
};

struct CellStyle {
    int fg = 7;  // terminal colour numbers (ANSI order); unused without colour
    int bg = 0;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// Attribute byte: bits 0-2 foreground colour, bit 3 intensity, bits 4-6 background, bit 7
// blink; the PC's colour numbers are in CGA order (1 blue, 4 red), ANSI's the other way.
//
// Without colour the screen must still tell apart what the colours did: the work areas
// (black, blue and cyan backgrounds) show plain, the bars and markers (grey, red, green,
// magenta and brown backgrounds: selection bars, the chosen main-menu option, messages)
// in reverse; intensity is bold, and a coloured foreground (hot letters, highlighted
// terms: neither black nor grey) is underlined. So a list line (black on cyan) is plain,
// the selection bar (black on grey) reverse, a highlighted term (red on cyan) underlined.
CellStyle cell_style(uint8_t attr, ColorDepth depth);

// Index 0..127 of a style's colour combination (16 foregrounds x 8 backgrounds).
int color_combination(const CellStyle& style);

}  // namespace plat::term

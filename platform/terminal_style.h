// How a PC text attribute looks in a terminal: colour numbers in ANSI order and the
// attributes that stand in for intensity and blink.
#pragma once

#include <cstdint>

namespace plat::term {

enum class ColorDepth {
    None,     // monochrome: reverse for a coloured background, bold for intensity
    Eight,    // 8 colours: intensity as bold
    Sixteen,  // 16 or more colours: intensity as colours 8-15
};

struct CellStyle {
    int fg = 7;  // terminal colour numbers (ANSI order); unused without colour
    int bg = 0;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// Attribute byte: bits 0-2 foreground colour, bit 3 intensity, bits 4-6 background, bit 7
// blink; the PC's colour numbers are in CGA order (1 blue, 4 red), ANSI's the other way.
CellStyle cell_style(uint8_t attr, ColorDepth depth);

// Index 0..127 of a style's colour combination (16 foregrounds x 8 backgrounds).
int color_combination(const CellStyle& style);

}  // namespace plat::term

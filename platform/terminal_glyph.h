// What the terminal is sent for a cell: the character itself when the terminal's locale
// can draw it in the cells it takes on our screen, or else its nearest form in the
// locale's character set, or "?". Pure, so that the choice has a table test; the
// terminal back-end supplies the locale's widths (wcwidth) and transliteration (iconv).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace plat::term {

struct TerminalGlyph {
    // wide: cells[0] is one character covering both cells; else one entry per cell, each
    // a spacing character and the marks drawn over it.
    std::array<std::wstring, 2> cells;
    bool wide = false;
    bool substituted = false;  // the cell's text could not be drawn as it is
};

// The terminal's cells for a character (-1 when its locale cannot show it).
using WidthOf = std::function<int(wchar_t)>;
// The nearest text of a character (and its marks) in the locale's character set; "" when
// there is none.
using NearestOf = std::function<std::wstring(std::u32string_view)>;

// For a cell that shows something (width 1 or 2). A code page 437 byte is its glyph as
// always; a Unicode character goes through the checks above.
TerminalGlyph terminal_glyph(const ShownCell& cell, const WidthOf& width, const NearestOf& nearest);

}  // namespace plat::term

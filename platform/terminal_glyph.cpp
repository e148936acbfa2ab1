#include "platform/terminal_glyph.h"

#include "platform/cp437.h"

namespace plat::term {

namespace {

// Fills the cells with text of spacing characters that takes at most that many cells;
// false when it does not fit.
bool fill_narrow(TerminalGlyph& g, std::wstring_view text, int cells, const WidthOf& width) {
    int used = 0;
    for (const wchar_t ch : text) {
        const int w = width(ch);
        if (w < 0) return false;
        if (w == 0) {  // a mark over the character before it
            if (used == 0) return false;
            g.cells[static_cast<size_t>(used - 1)] += ch;
            continue;
        }
        if (w != 1 || used >= cells) return false;
        g.cells[static_cast<size_t>(used++)] = std::wstring(1, ch);
    }
    for (; used < cells; ++used) g.cells[static_cast<size_t>(used)] = L" ";
    return true;
}

}  // namespace

TerminalGlyph terminal_glyph(const ShownCell& cell, const WidthOf& width, const NearestOf& nearest) {
    TerminalGlyph g;
    if (cell.byte >= 0) {
        g.cells[0] = std::wstring(1, static_cast<wchar_t>(cp437_glyph(static_cast<uint8_t>(cell.byte))));
        return g;
    }
    const int cells = cell.width == 2 ? 2 : 1;
    std::u32string text(1, cell.base);
    for (const char32_t m : cell.marks)
        if (m != 0) text += m;

    const bool base_drawn = width(static_cast<wchar_t>(cell.base)) == cells;
    if (base_drawn) {
        // The character itself, with the marks the locale can draw over it.
        g.wide = cells == 2;
        g.cells[0] = std::wstring(1, static_cast<wchar_t>(cell.base));
        for (size_t i = 1; i < text.size(); ++i) {
            if (width(static_cast<wchar_t>(text[i])) == 0) g.cells[0] += static_cast<wchar_t>(text[i]);
            else g.substituted = true;
        }
        if (!g.substituted) return g;
    }
    // The nearest form of the whole (a precomposed letter for a letter and its mark),
    // else the character without its marks, else "?".
    TerminalGlyph near_glyph;
    near_glyph.substituted = true;
    const std::wstring near = nearest(text);
    if (!near.empty() && fill_narrow(near_glyph, near, cells, width)) return near_glyph;
    if (base_drawn) return g;
    near_glyph.cells = {};
    fill_narrow(near_glyph, L"?", cells, width);
    return near_glyph;
}

}  // namespace plat::term

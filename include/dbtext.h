// The texts of a database's configuration file (its title, field and index names, browse
// headings) on screen: in the database's text form, as its records are, so that a UTF-8
// database's names are drawn by cells and never cut inside a character.
#pragma once

#include <string>
#include <string_view>

#include "delvekit.h"
#include "platform/unicode_text.h"
#include "utils/utils.h"

namespace dk {

// Cells the text takes (code page 437: one a byte).
inline int DbTextWidth(std::string_view text) {
    if (DbTextBytes() == plat::TextForm::Cp437) return static_cast<int>(text.size());
    return plat::display_width(text, plat::TextForm::Utf8);
}

// The text cut or padded with blanks to exactly `cells` cells; a double-width character
// that the cut would halve becomes a blank.
inline std::string DbTextCells(std::string_view text, int cells) {
    if (cells <= 0) return {};
    std::string s = DbTextBytes() == plat::TextForm::Cp437
                        ? std::string(text.substr(0, static_cast<size_t>(cells)))
                        : plat::column_slice(text, plat::TextForm::Utf8, 0, cells);
    s.append(static_cast<size_t>(std::max(0, cells - DbTextWidth(s))), ' ');
    return s;
}

// The longest start of the text that takes at most `cells` cells, never cut inside a
// character.
inline std::string DbTextCut(std::string_view text, int cells) {
    if (cells <= 0) return {};
    if (DbTextBytes() == plat::TextForm::Cp437) return std::string(text.substr(0, static_cast<size_t>(cells)));
    return std::string(text.substr(0, plat::prefix_fitting(text, plat::TextForm::Utf8, cells)));
}

// A message that repeats typed or stored text (terms, names, lines of a file), at most
// `cells` cells of it from (row, col).
inline void ShowDbMessage(int page, int row, int col, int attr, std::string_view text, int cells) {
    SHOWSTRI(page, row, col, attr, DbTextCut(text, cells), cells, DbTextBytes());
}

// The column from which a message on row 0 stands centred.
inline int CentredCol(std::string_view text) { return 39 - DbTextWidth(text) / 2; }

// The text in exactly `cells` cells at (row, col).
inline void ShowDbText(int page, int row, int col, int attr, std::string_view text, int cells) {
    SHOWSTRI(page, row, col, attr, DbTextCells(text, cells), cells, DbTextBytes());
}

}  // namespace dk

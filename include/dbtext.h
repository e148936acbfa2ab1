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

// The text in exactly `cells` cells at (row, col).
inline void ShowDbText(int page, int row, int col, int attr, std::string_view text, int cells) {
    SHOWSTRI(page, row, col, attr, DbTextCells(text, cells), cells, DbTextBytes());
}

}  // namespace dk

// Direct access to the emulated text video memory for the screen routines.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/unicode_text.h"

namespace dk::vmem {

inline bool valid_page(int page) { return page >= 0 && page < plat::kPages; }

inline plat::CellText& text_at(int page, int row, int col) {
    return plat::video().text[static_cast<size_t>(plat::VideoState::text_index(page, row, col))];
}

// Writes one cell at a linear position within the page (row * 80 + col); positions past
// the end of video memory are dropped. attr -1 keeps the cell's attribute. The cell then
// shows the code page 437 byte.
inline void put_linear(int page, int pos, int ch, int attr) {
    auto& mem = plat::video().mem;
    const long off = static_cast<long>(page) * plat::kPageBytes + static_cast<long>(pos) * 2;
    if (pos < 0 || off + 1 >= static_cast<long>(mem.size())) return;
    if (pos >= plat::kRows * plat::kCols) return;
    mem[static_cast<size_t>(off)] = static_cast<uint8_t>(ch);
    if (attr != -1) mem[static_cast<size_t>(off) + 1] = static_cast<uint8_t>(attr);
    text_at(page, pos / plat::kCols, pos % plat::kCols) = {};
}

// Writes one character of Unicode text into the cell at a linear position, and for a
// double-width character the cell after it (the caller keeps both on one row). A
// character that code page 437 has, without marks, is stored as its byte, so that text
// in either form gives the same cells.
inline void put_cluster(int page, int pos, const plat::Cluster& c, int attr) {
    if (pos < 0 || pos >= plat::kRows * plat::kCols) return;
    if (c.byte >= 0) {
        put_linear(page, pos, c.byte, attr);
        return;
    }
    const auto byte = c.mark_count == 0 ? plat::unicode_to_cp437(c.base) : std::nullopt;
    if (byte && c.width == 1) {
        put_linear(page, pos, *byte, attr);
        return;
    }
    const auto near = plat::unicode_to_cp437(c.base);
    put_linear(page, pos, near.value_or('?'), attr);
    plat::CellText& t = text_at(page, pos / plat::kCols, pos % plat::kCols);
    t.base = c.base;
    for (int i = 0; i < plat::kClusterMarks; ++i)
        t.marks[static_cast<size_t>(i)] = i < c.mark_count ? c.marks[static_cast<size_t>(i)] : 0;
    if (c.width == 2 && pos + 1 < plat::kRows * plat::kCols) {
        put_linear(page, pos + 1, ' ', attr);
        text_at(page, (pos + 1) / plat::kCols, (pos + 1) % plat::kCols).base = plat::kWideRight;
    }
}

// Writes the next character of a string whose first cell is at linear position `start`
// and which has taken `used` of its `limit` cells; returns the cells taken after it. A
// double-width character never straddles the end of a row (a blank fills the last column
// and the character goes on at the next row) nor the limit (a blank fills the last cell).
inline int put_within(int page, int start, int used, int limit, const plat::Cluster& c, int attr) {
    if (c.width == 2 && (start + used) % plat::kCols == plat::kCols - 1) {
        put_linear(page, start + used, ' ', attr);
        if (++used >= limit) return used;
    }
    if (used + c.width > limit) {
        for (; used < limit; ++used) put_linear(page, start + used, ' ', attr);
        return used;
    }
    put_cluster(page, start + used, c, attr);
    return used + c.width;
}

inline bool on_screen(int row, int col) {
    return row >= 0 && row < plat::kRows && col >= 0 && col < plat::kCols;
}

inline uint8_t* cell(int page, int row, int col) {
    return &plat::video().mem[static_cast<size_t>(plat::VideoState::offset(page, row, col))];
}

// Clips a rectangle to the screen; false when nothing of it is left.
inline bool clip(int& top, int& left, int& bottom, int& right) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, plat::kRows - 1);
    right = std::min(right, plat::kCols - 1);
    return top <= bottom && left <= right;
}

}  // namespace dk::vmem

// Direct access to the emulated text video memory for the screen routines.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"

namespace dk::vmem {

inline bool valid_page(int page) { return page >= 0 && page < plat::kPages; }

// Writes one cell at a linear position within the page (row * 80 + col); positions past
// the end of video memory are dropped. attr -1 keeps the cell's attribute.
inline void put_linear(int page, int pos, int ch, int attr) {
    auto& mem = plat::video().mem;
    const long off = static_cast<long>(page) * plat::kPageBytes + static_cast<long>(pos) * 2;
    if (pos < 0 || off + 1 >= static_cast<long>(mem.size())) return;
    mem[static_cast<size_t>(off)] = static_cast<uint8_t>(ch);
    if (attr != -1) mem[static_cast<size_t>(off) + 1] = static_cast<uint8_t>(attr);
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

// Module-internal pieces of the record displays: what they remember for the whole run,
// and the attributes and geometry they share.
#pragma once

#include <span>
#include <string>

#include "mousepacing.h"
#include "utils/utils.h"
#include "show/show.h"

namespace dk {

struct ShowMemory {
    int browse_line = 0, browse_elem = 0;  // last mouse cell of the browse list
    int full_line = 0, full_elem = 0;      // last mouse cell of the full display
    DisplayOptions options;
    std::string name_length_entry;         // the last entry of the name-width prompt
};
// A new display back-end (a new session) starts it afresh.
ShowMemory& ShowRunMemory();

constexpr int kRowT = 5, kRowB = 19;  // first and last list row
inline constexpr const char* kRecMsg = "\x11 RECORD        OF        RETRIEVED \x10";
constexpr uint8_t kTagged = 0x10, kUntagged = 0xBA;

// Writes a number in decimal at (row, col) in attr, at most 10 characters.
void ShowNumber(int row, int col, int attr, int64_t n);
// The double box over rows 3-20 with the record title and the number of hits.
void ShowRecordBox();
// The key of the first legend area that holds the cell; after a hit the screen waits
// MouseDelay, as a held button repeats the key at that pace.
bool LegendKey(std::span<const ClickArea> areas, int line, int elem, int& extent, int& key);

// A hit's tag byte, or 0 without a tag table.
uint8_t TagOf(int32_t hit);

}  // namespace dk

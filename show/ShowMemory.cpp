/*
 * Holds the run-long state of the record displays and their small helpers for the title box,
 * legend clicks and tag lookup.
 */
#include <string>

#include "colours.h"
#include "platform/platform.h"
#include "runstate.h"
#include "show/show_internal.h"
#include "utils/utils.h"

namespace dk {

ShowMemory& ShowRunMemory() { return RunState<ShowMemory>(); }

DisplayOptions& Options() { return ShowRunMemory().options; }

void ShowNumber(int row, int col, int attr, int64_t n) {
    SHOWSTRI(0, row, col, attr, std::to_string(n), 10);
}

void ShowRecordBox() {
    SHOWBOX(0, 3, 0, 20, 79, Attr(Role::Frame), 2, 2);
    SHOWSTR(0, 3, 42, Attr(Role::Frame), kRecMsg);
    // Column 61 falls in the title's blanks after OF (columns 60 to 67), so the title must be
    // drawn first.
    ShowNumber(3, 61, Attr(Role::HitCount), Hits);
}

bool LegendKey(std::span<const ClickArea> areas, int line, int elem, int& extent, int& key) {
    for (const ClickArea& a : areas) {
        if (line == a.y && elem >= a.x1 && elem <= a.x2) {
            extent = a.ext;
            key = a.key;
            plat::delay_ms(static_cast<unsigned>(MouseDelay));
            return true;
        }
    }
    // On a miss, extent and key keep the caller's values.
    return false;
}

uint8_t TagOf(int32_t hit) {
    // The hit number is the index itself; TagRecords fills from entry 1.
    if (hit < 0 || static_cast<size_t>(hit) >= RecTag.size()) return 0;
    return RecTag[static_cast<size_t>(hit)];
}

}  // namespace dk

// The details box of a file or directory: name, date, time, and size and attribute or
// the counts of subdirectories and files; shown until a key is pressed.
#include <cstdio>
#include <string>

#include "utils/utils.h"
#include "utils/vmem.h"

namespace dk {

// Draws a framed box over part of a page, fills it with one entry's details and puts the covered
// text back after a keypress. An invalid page or a type other than 1 (directory) or 2 (file)
// returns before anything is drawn. The block is saved before the frame goes up, and the same
// rectangle is restored.
void F_SHODAT(int page, int row, int col, int attr, int type, const std::string& name,
              int attrib, uint32_t timedate, int32_t size, plat::TextForm form) {
    if (!vmem::valid_page(page) || (type != 1 && type != 2)) return;
    ScreenBlock saved = W_SAVE(page, row, col, row + 6, col + 22);
    SHOWBOX(page, row, col, row + 6, col + 22, attr, 1, 2);
    SHOWSTR(page, row, col + 1, attr, type == 1 ? "\xB4 DIRECTORY INFO \xC3" : "\xB4 FILE INFO \xC3");
    // Both halves are bit-packed: date 0x1A21 prints as 01/01/93 and time 0x6B40 as 13:26, its low
    // five bits being dropped.
    const unsigned time = timedate & 0xFFFF, date = timedate >> 16;
    char line[64];
    const size_t name_end = form == plat::TextForm::Cp437 ? 14 : plat::prefix_fitting(name, form, 14);
    SHOWSTR(page, row + 1, col + 2, attr, "NAME:  " + name.substr(0, name_end), form);
    std::snprintf(line, sizeof line, "DATE:  %02u/%02u/%02u ", (date >> 5) & 0x0F, date & 0x1F,
                  (date >> 9) + 80);
    SHOWSTR(page, row + 2, col + 2, attr, line);
    std::snprintf(line, sizeof line, "TIME:  %02u:%02u", time >> 11, (time >> 5) & 0x3F);
    SHOWSTR(page, row + 3, col + 2, attr, line);
    if (type == 1) {
        // For a directory, size packs two counts: 30012 means 3 directories and 12 files.
        std::snprintf(line, sizeof line, "DIRS:  %ld", static_cast<long>(size / 10000));
        SHOWSTR(page, row + 4, col + 2, attr, line);
        std::snprintf(line, sizeof line, "FILES:  %ld", static_cast<long>(size % 10000));
    } else {
        std::snprintf(line, sizeof line, "SIZE:  %ld", static_cast<long>(size));
        SHOWSTR(page, row + 4, col + 2, attr, line);
        std::snprintf(line, sizeof line, "ATTRIB:  %d", attrib);
    }
    SHOWSTR(page, row + 5, col + 2, attr, line);
    // A zero byte announces an extended key; its second byte is read here so that it isn't left
    // for the next reader.
    if (plat::read_key_byte() == 0) plat::read_key_byte();
    W_RESTOR(page, row, col, row + 6, col + 22, saved, 1);
}

}  // namespace dk

// Free-space check of a drive; with a page from 0 to 3 a shortage is also explained on
// that page (rows 4 to 8).
#include <cstdio>

#include "utils/utils.h"

namespace dk {

namespace {

// The directory whose file system is measured: the current directory for drive 0,
// otherwise the root of the drive (1 = A, 2 = B, ...).
std::string DriveDirectory(int drive) {
    if (drive <= 0) return plat::current_dos_dir();
    if (drive > 26) return {};
    return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
}

}  // namespace

int DISKFREE(int page, int drive, int32_t needed) {
    const bool show = page >= 0 && page <= 3;
    if (show) SETVPAGE(page);
    const std::string dir = DriveDirectory(drive);
    const auto free_bytes = dir.empty() ? std::nullopt : plat::disk_free(dir);
    if (free_bytes && static_cast<int64_t>(needed) <= static_cast<int64_t>(*free_bytes)) return 1;
    BEEP();
    if (!show) return 0;
    W_CLEAR(page, 4, 0, 8, 79, 0x17);
    SHOWBOX(page, 4, 0, 8, 79, 0x17, 1, 1);
    SHOWSTR(page, 5, 3, 0x17, "There is insufficient disk space to successfully run this program.");
    SHOWSTR(page, 6, 3, 0x17, "Delete files or move them to another drive until at least");
    char line[64];
    std::snprintf(line, sizeof line, "%ld bytes of disk space is available. ", static_cast<long>(needed));
    SHOWSTR(page, 7, 5, 0x17, line);
    return 0;
}

}  // namespace dk

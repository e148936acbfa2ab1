// Directory data of a file or directory: 2 for a file (attribute, packed time and date,
// size), 1 for a directory (size = 10000 x subdirectories + files), 0 when nothing of
// that name exists.
#include <algorithm>
#include <cstdint>

#include "utils/utils.h"

namespace dk {

namespace {

int32_t CountDirectory(const std::string& path) {
    std::string dir = path;
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    int64_t dirs = 0, files = 0;
    for (const plat::DirEntry& e : plat::find_files(dir, "*.*")) {
        if (e.attrib & plat::kAttrDirectory) {
            if (e.name.empty() || e.name[0] != '.') ++dirs;  // "." and ".." are not counted
        } else {
            ++files;
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(10000 * dirs + files, INT32_MAX));
}

}  // namespace

int F_GETDAT(const std::string& path, int& attrib, uint16_t& time, uint16_t& date,
             int32_t& size) {
    const auto entry = plat::file_entry(path);
    if (!entry) return 0;
    attrib = entry->attrib;
    time = entry->time;
    date = entry->date;
    if (!(entry->attrib & plat::kAttrDirectory)) {
        size = static_cast<int32_t>(std::min<uint32_t>(entry->size, INT32_MAX));
        return 2;
    }
    size = CountDirectory(path);
    return 1;
}

}  // namespace dk

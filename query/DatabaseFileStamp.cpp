// The directory data that identifies a database file in a search-set file.
#include <algorithm>
#include <cstdint>

#include "query/setfile.h"

namespace dk {

std::optional<fmt::FileStamp> DatabaseFileStamp(const std::string& path) {
    const auto entry = plat::file_entry(path);
    if (!entry || (entry->attrib & plat::kAttrDirectory)) return std::nullopt;
    fmt::FileStamp stamp;
    stamp.time = entry->time;
    stamp.date = entry->date;
    stamp.size = static_cast<int32_t>(std::min<uint32_t>(entry->size, INT32_MAX));
    return stamp;
}

}  // namespace dk

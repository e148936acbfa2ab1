// Reading a search-set file into the query (File/Load and delvekit-search).
#include <string>

#include "formats/setfile.h"
#include "query/setfile.h"

namespace dk {

namespace {

std::string ReadAll(plat::File& file) {
    std::string text;
    char buf[8192];
    while (text.size() < fmt::kSetFileMaxBytes) {
        const size_t n = file.read(buf, sizeof buf);
        if (n == 0) break;
        text.append(buf, n);
    }
    return text;
}

}  // namespace

int ReadSetFile(plat::File& file) {
    const fmt::SetFileText text =
        fmt::ParseSetFile(ReadAll(file), static_cast<size_t>(kMaxSets - std::min<int>(NumSets, kMaxSets)));
    if (!text.labelled) return kSetFileInvalid;
    for (size_t i = 0; i < 4; ++i) {
        const std::string& db_path = DbName[kPostingFile + i];
        const auto stamp = DatabaseFileStamp(db_path);
        if (!stamp) return kSetFileNoData;
        if (i >= text.ids.size()) return kSetFileInvalid;
        if (!text.ids[i].matches(db_path, *stamp)) return kSetFileMismatch;
    }
    if (text.malformed) return kSetFileInvalid;
    const bool joined_to_query = NumSets > 0;
    bool first = true;
    for (SearchSetData set : text.sets) {
        if (joined_to_query && first) {
            set.Logic = 2;
            set.SearchType = set.SearchType >= 10 ? 12 : 2;
        }
        first = false;
        SearchSet[static_cast<size_t>(NumSets++)] = std::move(set);
    }
    return kSetFileLoaded;
}

}  // namespace dk

// Writing the data of a search-set file: label, identification lines, set lines.
#include "formats/setfile.h"
#include "query/setfile.h"

namespace dk {

int WriteSetFile(plat::File& file) {
    auto put = [&file](const std::string& s) { file.write(s.data(), s.size()); };
    put(fmt::FormatSetFileLabel());
    for (size_t i = 0; i < 4; ++i) {
        const std::string& db_path = DbName[kPostingFile + i];
        const auto stamp = DatabaseFileStamp(db_path);
        if (!stamp) return 0;
        put(fmt::FormatSetFileId(db_path, *stamp));
    }
    for (int s = 0; s < NumSets; ++s) put(fmt::FormatSetLine(SearchSet[static_cast<size_t>(s)]));
    return file.flush() && !file.error() ? 1 : 0;
}

}  // namespace dk

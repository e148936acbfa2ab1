/*
 * Tells whether writing to a host path would replace a file that the database or program uses, and
 * returns a description of that file, or an empty string if there is no match. It compares file
 * ids, not path text: first with the database's own files, then with a list of named files.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "delvekit.h"
#include "formats/skipfile.h"
#include "messages.h"
#include "platform/dosfs.h"
#include "writer/writetarget.h"

namespace dk {

namespace {

// An empty name or one without a host path gives no id, which cannot equal the target's.
std::optional<plat::FileId> IdOf(const std::string& dos_path) {
    if (dos_path.empty()) return std::nullopt;
    const auto host = plat::to_host_path(dos_path);
    return host ? plat::host_file_id(*host) : std::nullopt;
}

}  // namespace

std::string ProtectedFileAt(const std::string& host_path) {
    const auto target = plat::host_file_id(host_path);
    // This return is also needed because two empty ids would compare equal below.
    if (!target) return {};  // a new file replaces nothing
    // Indexed by file number, so the order must follow kPostingFile to kRecordFile.
    static const char* const kDatabaseFiles[] = {"", "the posting file", "the level-2 index file",
                                                  "the level-3 index file", "the record file"};
    for (int i = kPostingFile; i <= kRecordFile; ++i) {
        const auto& file = DBFile[static_cast<size_t>(i)];
        // An open file is identified by its handle, a closed one by its name.
        const auto id = file.is_open() ? plat::file_id(file) : IdOf(DbName[static_cast<size_t>(i)]);
        if (id == target) return std::string(kDatabaseFiles[i]) + " of the database";
    }
    // Built on each call from the current names. Without a posting file name, the skip file's name
    // stays empty and matches nothing.
    const std::vector<std::pair<std::string, const char*>> named = {
        {DbName[kCfgFile], "the database's configuration file"},
        {DbName[kPostingFile].empty() ? std::string() : fmt::SkipFileName(DbName[kPostingFile]),
         "the database's skip file"},
        {DBHelp, "the database's help file"},
        {YearFile, "the database's year table"},
        {QKHelp, "the program's help file"},
        {Lfile, "a temporary hit file"},
        {Rfile, "a temporary hit file"},
        {HitsFile, "a temporary hit file"},
        {MergedFile, "a temporary hit file"},
        {"leftside.gbg", "a temporary hit file"},
        {"riteside.gbg", "a temporary hit file"},
        {"hits.gbg", "a temporary hit file"},
        {"merged.txt", "a temporary hit file"},
    };
    for (const auto& [name, what] : named)
        if (IdOf(name) == target) return what;
    return {};
}

}  // namespace dk

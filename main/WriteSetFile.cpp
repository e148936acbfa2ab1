// Writing the data of a search-set file: label, identification lines, set lines.
#include <cstdio>

#include "main/setfile.h"
#include "utils/utils.h"

namespace dk {

// An empty second term is written as "NULL", so that each line keeps the same number of fields.
std::string FormatSetLine(const SearchSetData& set) {
    std::string line = "\"" + set.IndexName + "\" " + std::to_string(set.IndexNum) + " " +
                       std::to_string(set.DataFieldNum) + " \"" + set.Term1 + "\" ";
    line += set.Term2.empty() ? std::string("\"NULL\" ") : "\"" + set.Term2 + "\" ";
    char tail[160];
    std::snprintf(tail, sizeof tail, "%c %d %ld %ld %ld %ld %d %d \n", set.IndexType,
                  set.SearchType, static_cast<long>(set.Count), static_cast<long>(set.Count2),
                  static_cast<long>(set.MainAddr), static_cast<long>(set.Address2), set.Logic,
                  set.AdjDist);
    return line + tail;
}

// Returns 0 as soon as one of the database files cannot be looked up, with the lines before it
// already passed to the file.
int WriteSetFile(plat::File& file) {
    auto put = [&file](const std::string& s) { file.write(s.data(), s.size()); };
    put(std::string(SetLabel) + "\n");
    for (int i = 1; i <= 4; ++i) {
        int attrib = 0;
        uint16_t time = 0, date = 0;
        int32_t size = 0;
        if (F_GETDAT(DbName[i], attrib, time, date, size) != 2) return 0;
        char id[200];
        // Unpacks the DOS date and time words, whose years count from 1980: date 0x1EC9 holds year
        // 15, month 6, day 9 and prints as 06/09/95.
        std::snprintf(id, sizeof id, "%s  %02d/%02d/%02d  %02d:%02d  %ld bytes\n",
                      DbName[i].c_str(), (date >> 5) & 0x0F, date & 0x1F, (date >> 9) + 80,
                      time >> 11, (time >> 5) & 0x3F, static_cast<long>(size));
        put(id);
    }
    for (int s = 0; s < NumSets; ++s) put(FormatSetLine(SearchSet[s]));
    // The put calls ignore their results, so write errors are caught here.
    return file.flush() && !file.error() ? 1 : 0;
}

}  // namespace dk

// Search-set files: the text that File/Save, File/Load and delvekit-search exchange.
//
//   DELVEKIT SEARCH SET FILE
//   E:\DB\POST.DAT  02/28/94  14:05  123456 bytes        (one line per database file)
//   "INDEX" 0 2 "TERM1" "NULL" 3 1 12 0 8000 0 1 0       (one line per search set)
//
// A set line: index name, index number, data field number, the two terms ("NULL" for no
// second term; text before the opening quote of a term is ignored), index type, search
// type, Count, Count2, MainAddr, Address2, Logic, AdjDist.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dk {

// One search set of the query.
struct SearchSetData {
    std::string IndexName;  // at most 14 characters
    int16_t IndexNum = 0;
    int16_t DataFieldNum = -1;
    std::string Term1;      // at most 23 characters, as stored in the index
    std::string Term2;      // empty for a single-term set
    char IndexType = '3';
    int16_t SearchType = 0;
    int32_t Count = 0;
    int32_t Count2 = 0;
    int32_t MainAddr = 0;
    int32_t Address2 = 0;
    int16_t Logic = 0;
    int16_t AdjDist = 0;
};

}  // namespace dk

namespace dk::fmt {

inline constexpr std::string_view kSetFileLabel = "DELVEKIT SEARCH SET FILE";
inline constexpr size_t kSetFileMaxBytes = size_t{4} << 20;  // far beyond 14 set lines

// The directory data that identifies a database file: DOS packed time
// (hour << 11 | minute << 5) and date ((year - 1980) << 9 | month << 5 | day), and size.
struct FileStamp {
    uint16_t time = 0;
    uint16_t date = 0;
    int32_t size = 0;
};

// An identification line as read.
struct SetFileId {
    std::string path;
    int64_t month = 0, day = 0, year = 0, hour = 0, minute = 0, bytes = 0;
    // True when the line names this file (the path without regard to case) with this stamp.
    [[nodiscard]] bool matches(std::string_view db_path, const FileStamp& stamp) const;
};

// A file as read: the label, then identification lines as long as they can be read (at
// most four), then, after four of them, the set lines up to the first that cannot be read
// (at most max_sets). A set line cannot be read when a quote is missing, a quoted text is
// longer than its field (14 characters for the index name, 23 for a term), a number is
// missing or outside its type, or a value is one the program never writes (a negative
// count, address or distance, an operator outside 0-3): the file is then malformed.
struct SetFileText {
    bool labelled = false;
    std::vector<SetFileId> ids;
    std::vector<SearchSetData> sets;
    bool malformed = false;
    size_t dropped = 0;  // set lines after the max_sets read, not read
};
SetFileText ParseSetFile(std::string_view text, size_t max_sets);

// The lines as written, each with its line end.
std::string FormatSetFileLabel();
std::string FormatSetFileId(std::string_view db_path, const FileStamp& stamp);
std::string FormatSetLine(const SearchSetData& set);
// Whether a set can be written so that it reads back the same: no double quote in its
// quoted texts, no text longer than its field, values in range.
bool SetLineWritable(const SearchSetData& set);

}  // namespace dk::fmt

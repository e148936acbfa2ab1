// Database builder library: turns records and a database definition into the four
// database files, the configuration file, the database help file and the year table.
// Used by delvekit-build and by the tests to make their fixtures.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dkbuild {

struct FieldDef {
    std::string name;  // at most 14 characters
    int length = 0;    // as written in the configuration file
    char type = 'A';   // type character ('N' numeric, 'A' text, ...)
};

enum class TermMode {
    Words,   // every word of the source fields (upper case), with word positions
    Whole,   // the whole value (upper case, cut to 23 characters)
    Number,  // the value as a number, right-aligned
};

struct IndexDef {
    std::string name;          // at most 14 characters; "year_table..." for the year index
    char type = '3';           // '1' numeric, '3' text, others allowed
    std::vector<int> fields;   // source field numbers (0-based)
    TermMode mode = TermMode::Words;
    std::set<std::string> stop_words;  // upper case
    int data_field = -2;       // DataFieldNum in the configuration; -2: the first source field
};

struct FormatDef {
    std::string heading;                   // at most 84 characters
    std::vector<std::array<int, 3>> triples;  // field number (1-based), column, width
};

struct YearTableDef {
    int field = 0;  // source field holding years ("1994") or ranges ("1990-1994")
};

struct DbDefinition {
    std::string title;
    std::string base = "DB";  // configuration file base name (BASE.cfg)
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    std::vector<FormatDef> formats;   // at most 5
    std::optional<YearTableDef> year_table;
    std::string help_general;              // database help topic 0
    std::vector<std::string> help_fields;  // topic n + 1 for field n (may be shorter)
    int block_size = 0;                    // LV2TopBlkSize; 0 chooses one
    std::vector<std::string> commands;     // configuration commands for the file's end
};

// One record: (field number, value in code page 437 bytes), fields in any order.
struct Record {
    std::vector<std::pair<int, std::string>> fields;
};

struct BuildResult {
    bool ok = false;
    std::string error;         // names the input, the line and the limit on failure
    std::string cfg_path;      // host path of BASE.cfg
    std::string command_line;  // the delvekit command line that opens the database
};

// Builds a complete database into out_dir (created if missing) from in-memory records.
BuildResult build_database(const DbDefinition& def, const std::vector<Record>& records,
                           const std::string& out_dir);

// The same from a record stream: next() fills a record and returns false at the end.
BuildResult build_database_stream(const DbDefinition& def,
                                  const std::function<bool(Record&)>& next,
                                  const std::string& out_dir);

}  // namespace dkbuild

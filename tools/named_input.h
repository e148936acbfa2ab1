// Inputs whose records are lists of named values (JSON Lines, folders of documents): one
// reader per format yields the values, and the common importer turns them into records of
// a definition's fields.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dkbuild.h"
#include "internal.h"

namespace dkbuild::detail {

struct NamedRecord {
    std::vector<std::pair<std::string, std::string>> values;  // (name, UTF-8 value); a name may repeat
    std::string origin;  // "file:line" or the document's path, for messages
    long line = 0;       // the input line, for messages about its text (0: the origin names the place)
};
// Fills a record and returns false at the end; throws InputError naming the file, the line
// and what was expected.
using NamedSource = std::function<bool(NamedRecord&)>;

// The records of a source under a definition: each value fills the field whose source (or
// name) it names; a repeated name fills its field with every value ("; " between them).
std::function<bool(Record&)> open_named_values(const std::string& path, const DbDefinition& def, NamedSource source,
                                               std::function<void(const std::string&)> warn);

// JSON Lines: one object per line; nested objects flattened to dotted names
// ("author.name"), arrays as repeated values, numbers as written, true and false as words,
// null left out. A line of more than `cap` bytes is an input error. nullptr and *error when
// the file cannot be read.
NamedSource jsonl_source(const std::string& path, std::string* error, std::shared_ptr<InputMeter> meter = {},
                         size_t cap = kRecordInputBytes);

// A folder of documents: every readable text file below it (plain text, Markdown, HTML,
// each perhaps gzip-compressed) in sorted order, as the values Path (below the folder),
// Title, Modified (2024-03-05), Part ("2 of 3", for a text split to fit records) and Text.
// Files left out (binary, unreadable, links out of the folder, ...) are counted by reason
// in warnings at the end, and so is the folder `output_dir` (where a database is written)
// when it lies inside. nullptr and *error when the folder cannot be read.
NamedSource folder_source(const std::string& dir, std::string* error, std::function<void(const std::string&)> warn,
                          std::shared_ptr<InputMeter> meter = {}, const std::string& output_dir = "");
// The definition a folder's records fit (its name and title are the caller's).
DbDefinition folder_definition();

}  // namespace dkbuild::detail

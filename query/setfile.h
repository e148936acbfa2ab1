// Search-set files and the session: the query and the database files they are read into
// and written from (File/Load, File/Save, delvekit-search). The text itself is
// formats/setfile.h.
#pragma once

#include <optional>
#include <string>

#include "delvekit.h"
#include "formats/setfile.h"
#include "platform/dosfs.h"

namespace dk {

// Results of ReadSetFile (LoadSetFile returns them as they are).
constexpr int kSetFileLoaded = 1;      // sets appended (possibly none)
constexpr int kSetFileNoData = 0;      // a database file could not be examined
constexpr int kSetFileInvalid = -1;    // not a search-set file (message 15)
constexpr int kSetFileMismatch = -2;   // made for other database files (message 16)

// What ReadSetFile found beyond its result: why a file is invalid, and how many of its
// sets found no room in the query.
struct SetFileOutcome {
    std::string problem;
    size_t dropped = 0;
};

// Reads an open search-set file: the label, the identification lines (compared with the
// current directory data of DbName[1..4], the path without regard to case) and the set
// lines, which are appended to SearchSet while the query holds fewer than 14 sets. The
// first set of a file loaded into a non-empty query is joined by OR. A set line that
// cannot be read (formats/setfile.h) makes the file invalid, and so does a set that its
// index does not bear out: every set's terms are looked up in its index as the term
// browser finds them, and its counts and posting addresses must be those the browser
// gives them (a set that selects nothing may name a term the index lacks). The query is
// unchanged unless the result is kSetFileLoaded.
int ReadSetFile(plat::File& file, SetFileOutcome* outcome = nullptr);

// Writes the label, the identification lines of DbName[1..4] and one line per set of the
// query to an open file. 0 when a database file cannot be examined (the lines written so
// far stay) or the file could not be written, otherwise 1.
int WriteSetFile(plat::File& file);

// The directory data of a database file as a search-set file identifies it (time, date,
// size); nothing when it is not a file that can be examined.
std::optional<fmt::FileStamp> DatabaseFileStamp(const std::string& path);

// One set line as WriteSetFile writes it (with its line end).
using fmt::FormatSetLine;

}  // namespace dk

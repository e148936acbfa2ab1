// Stanzas of "Key: value" lines (the form of Debian control files): stanzas are separated
// by blank lines, a line beginning with white space continues the value before it, and a
// continuation line holding only "." stands for an empty line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dkbuild::detail {

struct StanzaEntry {
    std::string key;
    std::vector<std::string> lines;  // first line, then continuation lines (first blank removed)
    long line = 0;                   // line number of the key
};

struct Stanza {
    std::vector<StanzaEntry> entries;
    long line = 0;  // first line
};

// Reads stanzas one at a time from a line source. Lines beginning with '#' are comments
// when allow_comments is set. Returns false at the end; sets *error on a malformed line.
class StanzaReader {
public:
    StanzaReader(std::function<bool(std::string&)> next_line, std::string origin, bool allow_comments)
        : next_line_(std::move(next_line)), origin_(std::move(origin)), comments_(allow_comments) {}
    bool next(Stanza& out, std::string* error);
    long line() const { return line_no_; }

private:
    std::function<bool(std::string&)> next_line_;
    std::string origin_;
    bool comments_;
    long line_no_ = 0;
    std::string line_;
};

}  // namespace dkbuild::detail

// Stanzas of "Key: value" lines (the form of Debian control files): stanzas are separated
// by blank lines, a line beginning with white space continues the value before it, and a
// continuation line holding only "." stands for an empty line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"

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

// An input line (without its line feed) that ends a stanza: nothing but blanks and tabs
// once a carriage return at its end is taken off.
bool is_blank_line(std::string_view line);

// Reads stanzas one at a time from a line source. Lines beginning with '#' are comments
// when allow_comments is set. Returns false at the end; sets *error on a malformed line.
class StanzaReader {
public:
    // first_line: the number of the line before the source's first (a source that starts
    // part way through a file).
    // A stanza of more than `cap` bytes of input (its lines with their line feeds), or a
    // line of that many, is an error.
    StanzaReader(std::function<bool(std::string&)> next_line, std::string origin, bool allow_comments, long first_line = 0,
                 size_t cap = kRecordInputBytes)
        : next_line_(std::move(next_line)), origin_(std::move(origin)), comments_(allow_comments), line_no_(first_line),
          cap_(cap) {}
    bool next(Stanza& out, std::string* error);
    long line() const { return line_no_; }

private:
    std::function<bool(std::string&)> next_line_;
    std::string origin_;
    bool comments_;
    long line_no_ = 0;
    size_t cap_;
    std::string line_;
};

}  // namespace dkbuild::detail

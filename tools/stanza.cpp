// Stanza reader for tagged text and definition files.
#include "stanza.h"

#include "internal.h"

namespace dkbuild::detail {

bool is_blank_line(std::string_view line) {
    // As next() sees it: the carriage return taken off first.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool StanzaReader::next(Stanza& out, std::string* error) {
    // The entries and lines of `out` are reused (cleared, not freed), so that reading a
    // long input into one Stanza allocates little.
    size_t used = 0, bytes = 0;
    out.line = 0;
    std::string& line = line_;
    size_t raw_bytes = 0;  // of the line as read, with its line feed
    auto fetch = [&]() {
        if (!next_line_(line)) return false;
        ++line_no_;
        raw_bytes = line.size() + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    auto finish = [&]() {
        out.entries.resize(used);
        return used > 0;
    };
    while (fetch()) {
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        const bool comment = comments_ && !line.empty() && line[0] == '#';
        // Any one line over the cap is refused too, blank or not: it is held whole.
        if (raw_bytes > cap_ || (!blank && !comment && (bytes += raw_bytes) > cap_)) {
            *error = origin_ + ":" + std::to_string(used ? out.line : line_no_) + ": expected " +
                     record_input_limit("a record", cap_) + " (records end at a blank line)";
            return false;
        }
        if (comment) continue;
        if (blank) {
            if (used == 0) continue;
            return finish();
        }
        if (line[0] == ' ' || line[0] == '\t') {
            if (used == 0) {
                *error = origin_ + ":" + std::to_string(line_no_) + ": a continuation line (beginning with white space) has no field before it";
                return false;
            }
            std::string_view cont = std::string_view(line).substr(1);
            if (trim_view(cont) == ".") cont = {};
            out.entries[used - 1].lines.emplace_back(cont);
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            *error = origin_ + ":" + std::to_string(line_no_) + ": expected \"Field: value\"";
            return false;
        }
        if (used == out.entries.size()) out.entries.emplace_back();
        StanzaEntry& e = out.entries[used++];
        e.key.assign(trim_view(std::string_view(line).substr(0, colon)));
        e.lines.resize(1);
        e.lines[0].assign(trim_view(std::string_view(line).substr(colon + 1)));
        e.line = line_no_;
        if (used == 1) out.line = line_no_;
    }
    return finish();
}

}  // namespace dkbuild::detail

// Stanza reader for tagged text and definition files.
#include "stanza.h"

#include "internal.h"

namespace dkbuild::detail {

bool StanzaReader::next(Stanza& out, std::string* error) {
    out = Stanza{};
    std::string line;
    auto fetch = [&]() {
        if (have_pending_) {
            have_pending_ = false;
            line = std::move(pending_);
            return true;
        }
        if (!next_line_(line)) return false;
        ++line_no_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    while (fetch()) {
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        if (comments_ && !line.empty() && line[0] == '#') continue;
        if (blank) {
            if (out.entries.empty()) continue;
            return true;
        }
        if (line[0] == ' ' || line[0] == '\t') {
            if (out.entries.empty()) {
                *error = origin_ + ":" + std::to_string(line_no_) + ": a continuation line (beginning with white space) has no field before it";
                return false;
            }
            std::string cont = line.substr(1);
            if (trim(cont) == ".") cont.clear();
            out.entries.back().lines.push_back(std::move(cont));
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            *error = origin_ + ":" + std::to_string(line_no_) + ": expected \"Field: value\"";
            return false;
        }
        StanzaEntry e;
        e.key = trim(line.substr(0, colon));
        e.lines.push_back(trim(line.substr(colon + 1)));
        e.line = line_no_;
        if (out.entries.empty()) out.line = line_no_;
        out.entries.push_back(std::move(e));
    }
    return !out.entries.empty();
}

}  // namespace dkbuild::detail

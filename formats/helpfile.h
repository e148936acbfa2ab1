// Help files (the program's DELVEKIT.HLP and a database's help file): a table of 32-bit
// byte offsets, entry k giving where topic k's text begins (0 for a topic without text),
// then the texts back to back. A topic's text runs to the next non-zero entry; the table
// ends where the first text begins, and its last entry gives the end of the last text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace dk::fmt {

inline constexpr uint32_t kHelpMaxTopicBytes = 65535;

// Where a topic's text lies, or why it has none.
struct HelpTopic {
    enum class Status {
        Found,
        NoTopic,          // no text for this topic (beyond the table, entry 0, or empty)
        PastEnd,          // its start lies past the end of the file
        InsideTable,      // its start lies inside the topic table
        NoEndEntry,       // no later non-zero entry gives its end
        RunsPastEnd,      // its end lies past the end of the file
        EndsBeforeStart,  // its end lies before its start
        TooLong,          // longer than kHelpMaxTopicBytes
    };
    Status status = Status::NoTopic;
    uint32_t start = 0;
    uint32_t length = 0;
};

// Table entry k of a file of `size` bytes, read on demand (nothing when it cannot be read).
using HelpEntryReader = std::function<std::optional<uint32_t>(int64_t k)>;

// Finds a topic's text. An entry is only read while it lies before every text offset seen
// so far: a topic number beyond the table has no text, and a missing end entry is found
// instead of taking text bytes for offsets.
HelpTopic LocateHelpTopic(const HelpEntryReader& entry, int64_t size, int topic);
// The same over a whole file in memory.
HelpTopic LocateHelpTopic(std::span<const uint8_t> file, int topic);

// A help file from topics (number -> text bytes); topics without text get entry 0.
std::string AssembleHelpFile(const std::map<int, std::string>& topics);

}  // namespace dk::fmt

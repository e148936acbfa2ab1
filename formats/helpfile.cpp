/*
 * Finds a topic's text through the offset table of a help file, and builds such files. The table's
 * length is not stored, so the lookup learns its limit from the offsets it reads: first the
 * entries before the topic, then the topic's own, then later ones until one gives the end. The
 * in-memory overload wraps the bytes in a reader and runs the same search.
 */
#include "formats/helpfile.h"

#include <algorithm>

#include "formats/entries.h"

namespace dk::fmt {

HelpTopic LocateHelpTopic(const HelpEntryReader& entry, int64_t size, int topic) {
    using Status = HelpTopic::Status;
    auto result = [](Status s, uint32_t start = 0, uint32_t length = 0) { return HelpTopic{s, start, length}; };
    if (topic < 0) return result(Status::NoTopic);
    int64_t table_end = size;
    for (int64_t k = 0; k < topic && 4 * k + 4 <= table_end; ++k) {
        const auto e = entry(k);
        if (!e) break;
        // The lowest text offset seen bounds the table. With entries 16, 0, 20, 25 and topic 2,
        // entry 0 sets the bound to 16; the start is 20, entry 3 still fits (4 * 3 + 4 = 16) and
        // gives the end 25, so the length is 5.
        if (*e != 0 && *e < table_end) table_end = *e;
    }
    if (4 * static_cast<int64_t>(topic) + 4 > table_end) return result(Status::NoTopic);
    const auto start = entry(topic);
    if (!start || *start == 0) return result(Status::NoTopic);
    if (*start > size) return result(Status::PastEnd);
    // Before text can begin, the table needs room for this topic's entry and one more for the end:
    // 4 * (topic + 2) bytes.
    if (*start < 4 * static_cast<int64_t>(topic) + 8) return result(Status::InsideTable);
    table_end = std::min<int64_t>(table_end, *start);
    std::optional<uint32_t> end;
    for (int64_t k = topic + 1; 4 * k + 4 <= table_end; ++k) {
        const auto e = entry(k);
        if (!e) break;
        if (*e != 0) {
            end = e;
            break;
        }
    }
    if (!end) return result(Status::NoEndEntry);
    if (*end > size) return result(Status::RunsPastEnd);
    if (*end < *start) return result(Status::EndsBeforeStart);
    if (*end == *start) return result(Status::NoTopic);
    if (*end - *start > kHelpMaxTopicBytes) return result(Status::TooLong);
    return result(Status::Found, *start, *end - *start);
}

HelpTopic LocateHelpTopic(std::span<const uint8_t> file, int topic) {
    return LocateHelpTopic(
        [file](int64_t k) -> std::optional<uint32_t> {
            if (k < 0) return std::nullopt;
            return Get32(file, static_cast<size_t>(4 * k));
        },
        static_cast<int64_t>(file.size()), topic);
}

std::string AssembleHelpFile(const std::map<int, std::string>& topics) {
    int last = -1;
    for (const auto& [k, bytes] : topics)
        if (!bytes.empty() && k > last) last = k;
    // One entry per topic up to the last with text, plus the end entry. Texts of 2 bytes for topic
    // 0 and 3 bytes for topic 2 give 4 entries: 16, 0, 18, 21. Without any text, topic 0 still
    // gets an entry, and the table is 0, 8.
    const size_t entries = static_cast<size_t>(last + 1) + 1 + (last < 0 ? 1 : 0);
    std::string table, body;
    auto offset = static_cast<uint32_t>(4 * entries);
    for (int k = 0; k <= last || (last < 0 && k == 0); ++k) {
        const auto it = topics.find(k);
        if (last >= 0 && it != topics.end() && !it->second.empty()) {
            Put32(table, offset);
            body += it->second;
            offset += static_cast<uint32_t>(it->second.size());
        } else {
            Put32(table, 0);
        }
    }
    Put32(table, offset);  // the end of the last text
    return table + body;
}

}  // namespace dk::fmt

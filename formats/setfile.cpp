#include "formats/setfile.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace dk::fmt {

namespace {

constexpr size_t kIndexNameMax = 14;
// As many bytes as a level-2 entry holds before its terminating zero.
constexpr size_t kTermMax = 23;

// The cast is needed because isspace is undefined for negative values, which bytes above 127 have
// where char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A cursor over the file's text with the scanf-like reads the format needs.
class Scanner {
public:
    // Only a view is kept: the text must outlive the scanner and the views it hands out.
    explicit Scanner(std::string_view text) : text_(text) {}
    [[nodiscard]] bool at_end() const { return pos_ >= text_.size(); }
    void skip_space() {
        while (!at_end() && IsSpace(text_[pos_])) ++pos_;
    }
    std::string_view line() {  // up to the line feed, which is consumed
        // Without a line feed find gives npos, which min turns into the end of the text; the clamp
        // below then keeps pos_ from passing it.
        const size_t end = std::min(text_.find('\n', pos_), text_.size());
        std::string_view l = text_.substr(pos_, end - pos_);
        pos_ = std::min(end + 1, text_.size());
        return l;
    }
    std::optional<std::string_view> word() {
        skip_space();
        const size_t start = pos_;
        while (!at_end() && !IsSpace(text_[pos_])) ++pos_;
        if (pos_ == start) return std::nullopt;
        return text_.substr(start, pos_ - start);
    }
    // Reads an optional sign and then digits; a lone sign gives nothing. On failure the cursor is
    // not put back, so the caller must give up the whole item.
    std::optional<int64_t> number(int64_t lo, int64_t hi) {
        skip_space();
        bool negative = false;
        if (!at_end() && (text_[pos_] == '-' || text_[pos_] == '+')) negative = text_[pos_++] == '-';
        const size_t start = pos_;
        int64_t value = 0;
        while (!at_end() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = value * 10 + (text_[pos_++] - '0');
            // Stops long before value could overflow, which also caps the size of a number at 2^40
            // whatever lo and hi allow.
            if (value > int64_t{1} << 40) return std::nullopt;
        }
        if (pos_ == start) return std::nullopt;
        if (negative) value = -value;
        if (value < lo || value > hi) return std::nullopt;
        return value;
    }
    // Skips no blanks, so in a date 3/15 can be read but 3 /15 cannot.
    bool take(char c) {
        if (at_end() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    std::optional<char> any_char() {
        if (at_end()) return std::nullopt;
        return text_[pos_++];
    }
    // Text up to the next double quote, which is left unread; nothing when there is none.
    std::optional<std::string_view> until_quote() {
        const size_t end = text_.find('"', pos_);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view s = text_.substr(pos_, end - pos_);
        pos_ = end;
        return s;
    }

private:
    std::string_view text_;
    // Never greater than text_.size(); substr would throw beyond it.
    size_t pos_ = 0;
};

// Uses the limits of T as the allowed range: 40000 is refused for int16_t instead of turning
// negative in the cast.
template <typename T>
std::optional<T> Integer(Scanner& in) {
    const auto v = in.number(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (!v) return std::nullopt;
    return static_cast<T>(*v);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "text" after optional ignored text: the ignored part, the quote, the text, the quote.
// Nothing when a quote is missing or the text is longer than the field holds.
std::optional<std::string> QuotedAfterJunk(Scanner& in, size_t max_len) {
    in.skip_space();
    // until_quote stops in front of the quote, so take must consume it before the next search,
    // which would otherwise find the same quote and give an empty text.
    if (!in.until_quote() || !in.take('"')) return std::nullopt;
    const auto text = in.until_quote();
    if (!text || !in.take('"') || text->size() > max_len) return std::nullopt;
    return std::string(*text);
}

// Values the program never writes: negative counts or addresses, an operator other than
// none, AND, OR, NOT, a search type other than an operator (plus 10 for a range), a
// distance outside 0 to 9, or fields that belong to no kind of set (a second term exactly
// for ranges and adjacency pairs, a distance exactly for the pairs, a second count only
// for them, a second address only for the pairs and ranges).
bool InRange(const SearchSetData& s) {
    constexpr int kRange = 10, kMaxDistance = 9;
    const bool values = s.Count >= 0 && s.Count2 >= 0 && s.MainAddr >= 0 && s.Address2 >= 0 && s.Logic >= 0 &&
                        s.Logic <= 3 && s.SearchType >= 0 && s.SearchType <= kRange + 3 && s.SearchType % kRange <= 3 &&
                        s.AdjDist >= 0 && s.AdjDist <= kMaxDistance;
    if (!values) return false;
    const bool range = s.SearchType >= kRange, pair = s.AdjDist > 0;
    // A second term read back as none (it began with NULL) may leave a range behind.
    if (s.Term2.empty()) return !pair && s.Count2 == 0;
    if (pair) return !range;
    return range && s.Count2 == 0;
}

// One set line; nothing when the line cannot be read.
std::optional<SearchSetData> ReadSetLine(Scanner& in) {
    SearchSetData set;
    // No blanks are skipped here: the cursor must already be on the quote, which the skip_space in
    // ParseSetFile and the one at the end of this function see to.
    if (in.any_char() != '"') return std::nullopt;
    const auto name = in.until_quote();
    if (!name || !in.take('"') || name->size() > kIndexNameMax) return std::nullopt;
    set.IndexName = std::string(*name);
    // The variables of one declaration are initialized from left to right, so the reads follow the
    // order in the file; the declarations below rely on this too.
    const auto index_num = Integer<int16_t>(in), field_num = Integer<int16_t>(in);
    if (!index_num || !field_num) return std::nullopt;
    set.IndexNum = *index_num;
    set.DataFieldNum = *field_num;
    auto term1 = QuotedAfterJunk(in, kTermMax);
    auto term2 = QuotedAfterJunk(in, kTermMax);
    if (!term1 || !term2) return std::nullopt;
    set.Term1 = std::move(*term1);
    set.Term2 = std::move(*term2);
    // The counterpart of FormatSetLine, which writes NULL for an empty second term. Only the first
    // four letters are compared, in either case.
    if (set.Term2.size() >= 4 && SameIgnoringCase(std::string_view(set.Term2).substr(0, 4), "NULL"))
        set.Term2.clear();
    in.skip_space();
    const auto type = in.any_char();
    if (!type || IsSpace(*type)) return std::nullopt;
    set.IndexType = *type;
    const auto search_type = Integer<int16_t>(in);
    const auto count = Integer<int32_t>(in), count2 = Integer<int32_t>(in);
    const auto main_addr = Integer<int32_t>(in), address2 = Integer<int32_t>(in);
    const auto logic = Integer<int16_t>(in), adj_dist = Integer<int16_t>(in);
    // Testing once after all the reads is enough: a failed read spoils the line whatever the later
    // ones returned.
    if (!search_type || !count || !count2 || !main_addr || !address2 || !logic || !adj_dist)
        return std::nullopt;
    set.SearchType = *search_type;
    set.Count = *count;
    set.Count2 = *count2;
    set.MainAddr = *main_addr;
    set.Address2 = *address2;
    set.Logic = *logic;
    set.AdjDist = *adj_dist;
    if (!InRange(set)) return std::nullopt;
    in.skip_space();
    return set;
}

// "PATH  MM/DD/YY  HH:MM  SIZE bytes"; nothing when the line cannot be read.
std::optional<SetFileId> ReadId(Scanner& in) {
    SetFileId id;
    const auto path = in.word();
    const auto month = in.number(0, 99999);
    const bool s1 = in.take('/');
    const auto day = in.number(0, 99999);
    const bool s2 = in.take('/');
    // Not limited to two digits, since years count from 1900: 2024 stands in the file as 124.
    const auto year = in.number(0, 99999);
    const auto hour = in.number(0, 99999);
    const bool s3 = in.take(':');
    const auto minute = in.number(0, 99999);
    const auto bytes = in.number(0, std::numeric_limits<int64_t>::max());
    const auto unit = in.word();
    if (!path || !month || !s1 || !day || !s2 || !year || !hour || !s3 || !minute || !bytes || !unit)
        return std::nullopt;
    return SetFileId{std::string(*path), *month, *day, *year, *hour, *minute, *bytes};
}

}  // namespace

// Unpacks the stamp's date as 7 bits of year from 1980, 4 of month and 5 of day: 22639 gives 44 +
// 80 = 124, month 3, day 15. A time of 28064 gives 13:45. The low five bits of the time, the
// seconds, are not compared, as the line does not hold them.
bool SetFileId::matches(std::string_view db_path, const FileStamp& stamp) const {
    return SameIgnoringCase(path, db_path) && month == ((stamp.date >> 5) & 0x0F) &&
           day == (stamp.date & 0x1F) && year == (stamp.date >> 9) + 80 && hour == (stamp.time >> 11) &&
           minute == ((stamp.time >> 5) & 0x3F) && bytes == stamp.size;
}

SetFileText ParseSetFile(std::string_view text, size_t max_sets) {
    SetFileText out;
    Scanner in(text.substr(0, kSetFileMaxBytes));
    std::string_view label = in.line();
    if (!label.empty() && label.back() == '\r') label.remove_suffix(1);
    out.labelled = label == kSetFileLabel;
    if (!out.labelled) return out;
    for (int i = 0; i < 4; ++i) {
        auto id = ReadId(in);
        if (!id) return out;
        out.ids.push_back(std::move(*id));
    }
    in.skip_space();
    while (out.sets.size() < max_sets && !in.at_end()) {
        auto set = ReadSetLine(in);
        if (!set) {
            out.malformed = true;
            return out;
        }
        out.sets.push_back(std::move(*set));
    }
    while (!in.at_end()) {  // the lines for which the query has no room
        in.line();
        ++out.dropped;
        in.skip_space();
    }
    return out;
}

std::string FormatSetFileLabel() { return std::string(kSetFileLabel) + "\n"; }

std::string FormatSetFileId(std::string_view db_path, const FileStamp& stamp) {
    char tail[100];
    // These shifts must stay the same as in SetFileId::matches, or a written line would no longer
    // match its own stamp.
    std::snprintf(tail, sizeof tail, "  %02d/%02d/%02d  %02d:%02d  %ld bytes\n", (stamp.date >> 5) & 0x0F,
                  stamp.date & 0x1F, (stamp.date >> 9) + 80, stamp.time >> 11, (stamp.time >> 5) & 0x3F,
                  static_cast<long>(stamp.size));
    return std::string(db_path) + tail;
}

// Index TITLE with numbers 1 and 3, term CAT, no second term, type T, search type 1, count 5 and
// main address 640, the rest zero, gives "TITLE" 1 3 "CAT" "NULL" T 1 5 0 640 0 0 0. The order
// must be the one ReadSetLine reads.
std::string FormatSetLine(const SearchSetData& set) {
    std::string line = "\"" + set.IndexName + "\" " + std::to_string(set.IndexNum) + " " +
                       std::to_string(set.DataFieldNum) + " \"" + set.Term1 + "\" ";
    line += set.Term2.empty() ? std::string("\"NULL\" ") : "\"" + set.Term2 + "\" ";
    char tail[160];
    std::snprintf(tail, sizeof tail, "%c %d %ld %ld %ld %ld %d %d \n", set.IndexType, set.SearchType,
                  static_cast<long>(set.Count), static_cast<long>(set.Count2), static_cast<long>(set.MainAddr),
                  static_cast<long>(set.Address2), set.Logic, set.AdjDist);
    return line + tail;
}

// To be asked before FormatSetLine, which neither checks nor escapes: a double quote inside a name
// or term would end it early when the line is read back.
bool SetLineWritable(const SearchSetData& set) {
    const auto quoted = [](const std::string& t, size_t max_len) {
        return t.size() <= max_len && t.find('"') == std::string::npos;
    };
    return quoted(set.IndexName, kIndexNameMax) && quoted(set.Term1, kTermMax) &&
           quoted(set.Term2, kTermMax) && InRange(set);
}

}  // namespace dk::fmt

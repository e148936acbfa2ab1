// Reading a search-set file (File/Load and delvekit-search).
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "main/setfile.h"
#include "utils/utils.h"

namespace dk {

namespace {

constexpr size_t kMaxFileBytes = size_t{4} << 20;  // far beyond 14 set lines
// Longer names and terms are cut to these lengths on reading, not refused.
constexpr size_t kIndexNameMax = 14;
constexpr size_t kTermMax = 23;

// A cursor over the file's text with the scanf-like reads the format needs.
class Scanner {
public:
    // Holds only a view, as do the texts it returns, so the string behind it must outlive them;
    // ReadSetFile() keeps that string until it returns. A read that fails may already have moved
    // the position.
    explicit Scanner(std::string_view text) : text_(text) {}
    [[nodiscard]] bool at_end() const { return pos_ >= text_.size(); }
    void skip_space() {
        while (!at_end() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    std::string_view line() {  // up to the line feed, which is consumed
        // Without a line feed find() gives npos, and the minimum turns that into the end of the
        // text, so an unfinished last line is returned whole. From "AB\nC" the first call gives
        // "AB" and leaves the position at 3, on the C.
        const size_t end = std::min(text_.find('\n', pos_), text_.size());
        std::string_view l = text_.substr(pos_, end - pos_);
        pos_ = std::min(end + 1, text_.size());
        return l;
    }
    std::optional<std::string_view> word() {
        skip_space();
        const size_t start = pos_;
        while (!at_end() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (pos_ == start) return std::nullopt;
        return text_.substr(start, pos_ - start);
    }
    // Reads an optional sign and digits after white space and stops at the first other character:
    // "-12/" gives -12 and leaves the slash for take(). A sign without digits or a value outside
    // lo to hi gives nothing.
    std::optional<int64_t> number(int64_t lo, int64_t hi) {
        skip_space();
        bool negative = false;
        if (!at_end() && (text_[pos_] == '-' || text_[pos_] == '+')) negative = text_[pos_++] == '-';
        const size_t start = pos_;
        int64_t value = 0;
        while (!at_end() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = value * 10 + (text_[pos_++] - '0');
            // Checked after each digit, so value is at most 2^40 before the next multiplication by
            // 10 and cannot overflow, however many digits follow. The cap holds even when hi is
            // larger.
            if (value > int64_t{1} << 40) return std::nullopt;
        }
        if (pos_ == start) return std::nullopt;
        if (negative) value = -value;
        if (value < lo || value > hi) return std::nullopt;
        return value;
    }
    // Skips no white space, so the character must follow at once: "3 /15" fails at the slash.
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
    size_t pos_ = 0;
};

std::optional<int16_t> Int16(Scanner& in) {
    // number() has checked the range, so the cast loses nothing; 40000 gives nothing instead of a
    // wrapped negative value.
    const auto v = in.number(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    if (!v) return std::nullopt;
    return static_cast<int16_t>(*v);
}
std::optional<int32_t> Int32(Scanner& in) {
    const auto v = in.number(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (!v) return std::nullopt;
    return static_cast<int32_t>(*v);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "text" after optional ignored text: the ignored part, the quote, the text, the quote.
std::optional<std::string> QuotedAfterJunk(Scanner& in, size_t max_len) {
    in.skip_space();
    if (!in.until_quote() || !in.take('"')) return std::nullopt;
    const auto text = in.until_quote();
    if (!text || !in.take('"')) return std::nullopt;
    // The cut comes after the closing quote has been consumed, so an overlong text does not put
    // the following reads out of step. An empty pair of quotes gives an empty string, which is not
    // a failure.
    return std::string(text->substr(0, max_len));
}

// One set line; nothing when the line cannot be read.
std::optional<SearchSetData> ReadSetLine(Scanner& in) {
    SearchSetData set;
    // No white space is skipped here: the caller must stand on the opening quote. At the end of
    // the text any_char() gives nothing, which also differs from a quote.
    if (in.any_char() != '"') return std::nullopt;
    const auto name = in.until_quote();
    if (!name || !in.take('"')) return std::nullopt;
    set.IndexName = std::string(name->substr(0, kIndexNameMax));
    // Declarators are evaluated from left to right, so the numbers are read in file order; the
    // same holds for the longer declarations below.
    const auto index_num = Int16(in), field_num = Int16(in);
    if (!index_num || !field_num) return std::nullopt;
    set.IndexNum = *index_num;
    set.DataFieldNum = *field_num;
    auto term1 = QuotedAfterJunk(in, kTermMax);
    auto term2 = QuotedAfterJunk(in, kTermMax);
    if (!term1 || !term2) return std::nullopt;
    set.Term1 = std::move(*term1);
    set.Term2 = std::move(*term2);
    // A second term starting with NULL, in either letter case, stands for no second term.
    if (set.Term2.size() >= 4 && SameIgnoringCase(std::string_view(set.Term2).substr(0, 4), "NULL"))
        set.Term2.clear();
    in.skip_space();
    const auto type = in.any_char();
    if (!type || std::isspace(static_cast<unsigned char>(*type))) return std::nullopt;
    set.IndexType = *type;
    const auto search_type = Int16(in);
    const auto count = Int32(in), count2 = Int32(in), main_addr = Int32(in), address2 = Int32(in);
    const auto logic = Int16(in), adj_dist = Int16(in);
    if (!search_type || !count || !count2 || !main_addr || !address2 || !logic || !adj_dist)
        return std::nullopt;
    set.SearchType = *search_type;
    set.Count = *count;
    set.Count2 = *count2;
    set.MainAddr = *main_addr;
    set.Address2 = *address2;
    set.Logic = *logic;
    set.AdjDist = *adj_dist;
    // Moves to the next line's quote, or to the end of the text, so that at_end() in ReadSetFile()
    // is true after the last set even when blank lines follow.
    in.skip_space();
    return set;
}

// Compares one identification line with the current directory data of a database file.
// kSetFileLoaded when they match.
int CheckIdentification(Scanner& in, const std::string& db_path) {
    int attrib = 0;
    uint16_t time = 0, date = 0;
    int32_t size = 0;
    // The file on disk is examined first; when that fails, the line is left unread.
    if (F_GETDAT(db_path, attrib, time, date, size) != 2) return kSetFileNoData;
    const auto path = in.word();
    const auto month = in.number(0, 99999);
    const bool s1 = in.take('/');
    const auto day = in.number(0, 99999);
    const bool s2 = in.take('/');
    const auto year = in.number(0, 99999);
    const auto hour = in.number(0, 99999);
    const bool s3 = in.take(':');
    const auto minute = in.number(0, 99999);
    const auto bytes = in.number(0, std::numeric_limits<int64_t>::max());
    const auto unit = in.word();
    if (!path || !month || !s1 || !day || !s2 || !year || !hour || !s3 || !minute || !bytes || !unit)
        return kSetFileInvalid;
    // The DOS date holds the day in bits 0 to 4, the month in bits 5 to 8 and the years since 1980
    // above them; the time holds minutes from bit 5 and hours from bit 11. Date 7791 and time
    // 29632 match "3/15/95 14:30", and a file from 2024 needs year 124. Seconds are not compared.
    const bool same = SameIgnoringCase(*path, db_path) && *month == ((date >> 5) & 0x0F) &&
                      *day == (date & 0x1F) && *year == (date >> 9) + 80 &&
                      *hour == (time >> 11) && *minute == ((time >> 5) & 0x3F) && *bytes == size;
    return same ? kSetFileLoaded : kSetFileMismatch;
}

std::string ReadAll(plat::File& file) {
    std::string text;
    char buf[8192];
    while (text.size() < kMaxFileBytes) {
        const size_t n = file.read(buf, sizeof buf);
        if (n == 0) break;
        text.append(buf, n);
    }
    // Short reads can carry the last append past the limit, so the excess is cut off.
    if (text.size() > kMaxFileBytes) text.resize(kMaxFileBytes);
    return text;
}

}  // namespace

int ReadSetFile(plat::File& file) {
    const std::string text = ReadAll(file);
    Scanner in(text);
    std::string_view label = in.line();
    if (!label.empty() && label.back() == '\r') label.remove_suffix(1);
    if (label != SetLabel) return kSetFileInvalid;
    // One line for each of DbName[1] to DbName[4], in that order. The first that does not match
    // ends the load before NumSets or SearchSet is touched, so the query stays as it was.
    for (int i = 1; i <= 4; ++i) {
        const int r = CheckIdentification(in, DbName[i]);
        if (r != kSetFileLoaded) return r;
    }
    in.skip_space();
    // Noted before the loop, because NumSets grows with each set stored.
    const bool joined_to_query = NumSets > 0;
    bool first = true;
    while (NumSets < kMaxSets && !in.at_end()) {
        auto set = ReadSetLine(in);
        // An unreadable line ends the reading, but the sets stored before it remain and the answer
        // is still kSetFileLoaded.
        if (!set) break;
        if (joined_to_query && first) {
            // The first set of a file had nothing before it to be joined to, so when it follows an
            // existing query its operator is replaced. The search type keeps its side of 10: 11
            // becomes 12 and 3 becomes 2.
            set->Logic = 2;
            set->SearchType = set->SearchType >= 10 ? 12 : 2;
        }
        first = false;
        SearchSet[NumSets++] = std::move(*set);
    }
    return kSetFileLoaded;
}

}  // namespace dk

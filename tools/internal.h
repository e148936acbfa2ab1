// Helpers shared by the builder's parts.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dkbuild::detail {

struct FileCloser {
    void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

inline FilePtr open_file(const std::string& path, const char* mode) {
    return FilePtr(std::fopen(path.c_str(), mode));
}

inline void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get32(const unsigned char* p) {
    return static_cast<uint32_t>(get16(p)) | (static_cast<uint32_t>(get16(p + 2)) << 16);
}

// The bytes of a regular file, at most max_bytes of them (a FIFO or a device is not read:
// it could block or never end); nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& path, size_t max_bytes = SIZE_MAX);

// A database file open for reading; every read is checked against its size.
class InputFile {
public:
    bool open(const std::string& path);
    uint64_t size() const { return size_; }
    // len bytes at off into out; false when they do not lie inside the file or cannot be read.
    bool read(uint64_t off, uint64_t len, std::string& out);

private:
    FilePtr f_;
    uint64_t size_ = 0;
};

// The number of level-2 entries of an index by its configuration line: 0 for an index
// the program does not use, nothing for a shape it refuses.
std::optional<long long> level2_entry_count(long blocks_plus_one, long top, long end);

// One posting list read through in chunks (never whole): whether it is readable and in
// order, and the record address of every block's first posting.
struct ListScan {
    enum class Status { Sorted, Unsorted, Unreadable };
    Status status = Status::Sorted;
    uint32_t first_unsorted = 0;         // Unsorted: the first posting that sorts before its predecessor
    std::vector<uint32_t> block_starts;  // Sorted: ceil(count / block) of them
};
ListScan scan_posting_list(InputFile& postings, uint64_t offset, uint32_t count, uint32_t block);
// Writes bytes to path through a temporary file beside it, so that a reader sees the old
// file or the new one, never a part; false with error otherwise.
bool replace_file(const std::string& path, const std::string& bytes, std::string& error);

// The bytes of a string, for the readers of formats/.
inline std::span<const uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
// ASCII capitals: for names and keys, which are UTF-8 text.
std::string upper(std::string_view s);
// The key by which an input column or tag finds its field: control characters as blanks,
// blank runs collapsed, no blanks at either end, ASCII capitals ("book  title\x01" ->
// "BOOK TITLE").
std::string name_key(std::string_view name);
// Control characters and also_blank as blanks, blank runs collapsed, trimmed.
std::string squeeze_blanks(std::string_view s, unsigned char also_blank);
// A name as a definition file can hold it: control characters as blanks, blank runs
// collapsed, trimmed, case kept.
std::string clean_name(std::string_view name);
std::string trim(std::string_view s);
std::string_view trim_view(std::string_view s);  // the same without a copy
// The lines of a text (LF or CR LF); an empty text is one empty line.
std::vector<std::string> split_newlines(const std::string& v);

// Canonical decimal text of the number at the start of s (blanks skipped): sign, integer
// digits without leading zeros, fraction without trailing zeros. nullopt when s does not
// begin with a number.
std::optional<std::string> canonical_number(std::string_view s);
// Compares two canonical numbers by value (<0, 0, >0).
int compare_numbers(std::string_view a, std::string_view b);

// Years and year ranges ("1994", "1990-1994", "1990 to 1994") in a text; each year is a
// run of exactly four digits. Ranges whose end precedes their start are single years.
std::vector<std::pair<int, int>> find_years(std::string_view text);

// Normalization form C (ICU) of well-formed UTF-8: whether the text is in it, and the text
// in it appended to out (ASCII needs no look-up).
bool is_nfc(std::string_view well_formed);
void append_nfc(std::string& out, std::string_view well_formed);

// A configuration command the program accepts ("" when acceptable, else the reason).
std::string check_command(const std::string& word);

std::string shell_quote(const std::string& s);

// One input record (a stanza, a CSV row, a JSON line, a dictd entry or index line) is
// gathered up to this many bytes of input and no further, so that input whose record never
// ends (a quote left open, no blank line or line feed) fails with an error instead of
// filling memory. Far above the 65,535 bytes a built record holds: markup and escapes of
// the input take room that the record does not.
constexpr size_t kRecordInputBytes = size_t{16} << 20;
// The cap in force: `cap`, or kRecordInputBytes when it is 0.
inline size_t record_input_cap(size_t cap) { return cap ? cap : kRecordInputBytes; }
// What a record over the cap was expected to be, for its error: "a record of at most
// 16 MiB of input" (`what` names the record: "a record", "a row", "a line").
std::string record_input_limit(const char* what, size_t cap);
// An input line of at most `cap` bytes (its line feed taken off): Line, or End when the
// input is over, or TooLong once more than `cap` bytes come before a line feed.
enum class CappedLine { Line, End, TooLong };
CappedLine read_capped_line(std::istream& in, std::string& line, size_t cap);

// A term for a message: in double quotes, bytes outside printable ASCII as \xNN.
std::string show_term(const std::string& term);

}  // namespace dkbuild::detail

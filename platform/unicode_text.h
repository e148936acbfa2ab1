// Text as the screen draws it: code page 437 bytes or UTF-8, read as clusters (a character
// and the combining marks that follow it) with their display widths. The one place that
// decides how many cells a character takes; the widths come from ICU's character
// properties (East Asian Width, general category).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// How a string's bytes are to be read.
enum class TextForm { Cp437, Utf8 };

constexpr char32_t kReplacementChar = 0xFFFD;
// Combining marks kept with one base character; further marks are dropped.
constexpr int kClusterMarks = 3;

// Cells a character takes on its own: 2 for wide and fullwidth characters, 0 for a
// combining mark (it joins the character before it), 1 otherwise.
int char_width(char32_t ch);
// A nonspacing or enclosing mark: drawn over the character before it.
bool is_combining_mark(char32_t ch);

// One character as drawn: its base, the marks drawn over it, and the cells it takes.
// From code page 437 text every byte is one cluster of width 1 with `byte` set.
struct Cluster {
    char32_t base = U' ';
    std::array<char32_t, kClusterMarks> marks{};
    int mark_count = 0;
    int width = 1;
    int byte = -1;  // the code page 437 byte the cluster came from, or -1

    // The base and its marks, in UTF-8.
    [[nodiscard]] std::string utf8() const;
};

// Reads the clusters of a string up to its end or its first zero byte. UTF-8 that is not
// well formed gives U+FFFD for each bad sequence; control characters (below 0x20, 0x7F)
// become the code page 437 glyphs the screen shows for those bytes, C1 controls U+FFFD,
// and invisible format characters (joiners, direction marks) are skipped, so that nothing
// read here can make the terminal do anything but draw. A mark with no character before
// it stands on a blank.
class ClusterReader {
public:
    ClusterReader(std::string_view text, TextForm form) : text_(text), form_(form) {}
    // The next cluster; false at the end.
    bool next(Cluster& out);
    // Bytes consumed so far (the end of the last cluster returned).
    [[nodiscard]] size_t offset() const { return pos_; }
    // The byte at the reading position (-1 at the end), and stepping over it: for callers
    // that give some bytes a meaning of their own (highlight counts).
    [[nodiscard]] int peek_byte() const;
    void skip_byte() { if (pos_ < text_.size()) ++pos_; }

private:
    // The next code point (after the mapping above) without consuming it; 0 at the end.
    char32_t peek(size_t& length) const;

    std::string_view text_;
    TextForm form_;
    size_t pos_ = 0;
};

// Cells the whole string takes.
int display_width(std::string_view text, TextForm form);
// Number of clusters (characters as the user sees them) in the string.
int cluster_count(std::string_view text, TextForm form);
// The length in bytes of the longest prefix of whole clusters that fits in `cells`.
size_t prefix_fitting(std::string_view text, TextForm form, int cells);
// Whether the string takes more than `cells` cells (read no further than that).
bool wider_than(std::string_view text, TextForm form, int cells);
// Where the first line ends when a string wider than `cells` cells is wrapped at a blank:
// after the last blank among the `lookback` characters back from the one that holds the
// cell past the `cells` (that one included); without one, after the characters that fit
// in `fallback_cells` cells (at least one character). A byte offset into the string.
size_t wrap_offset(std::string_view text, TextForm form, int cells, int lookback, int fallback_cells);
// The byte offset where cluster `index` starts (the string's length past the last one).
size_t cluster_offset(std::string_view text, TextForm form, int index);

// The part of the text from display column `first` on, at most `cells` cells of it, in the
// text's own form: a wide character cut by either edge shows as a blank in the part that
// is inside, so that the result takes exactly the columns of the window it stands for
// (horizontal scrolling, a cut at a column).
std::string column_slice(std::string_view text, TextForm form, int first, int cells);

}  // namespace plat

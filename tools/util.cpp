// Text, number and year helpers of the builder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dkbuild.h"
#include "formats/config.h"
#include "internal.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"

namespace dkbuild::detail {

// A file longer than max_bytes comes back cut at that length and not as a failure; nullopt means
// that the file did not open or that a read failed.
std::optional<std::string> read_whole_file(const std::string& path, size_t max_bytes) {
    plat::File in;
    if (!in.open_host(path, "rb")) return std::nullopt;
    std::string bytes;
    char buf[1 << 16];
    while (bytes.size() < max_bytes) {
        const size_t n = in.read(buf, std::min(sizeof buf, max_bytes - bytes.size()));
        if (n == 0) break;
        bytes.append(buf, n);
    }
    // A count of 0 ends the loop whatever its cause, so the stream's error flag is what keeps a
    // partly read file from passing as a whole one.
    if (std::ferror(in.stream())) return std::nullopt;
    return bytes;
}

// Success also needs the size, because read() checks each range against size_.
bool InputFile::open(const std::string& path) {
    if (plat::is_other_than_file(path)) return false;  // a FIFO would block, a device never end
    f_ = open_file(path, "rb");
    if (!f_) return false;
    std::error_code ec;
    size_ = std::filesystem::file_size(path, ec);
    return !ec;
}

bool InputFile::read(uint64_t off, uint64_t len, std::string& out) {
    // The offset is tested first so that size_ - off cannot wrap, and the sum off + len, which
    // could overflow, is never formed. With a size of 100 and an offset of 90, a length of 20
    // fails because 20 > 10.
    if (!f_ || off > size_ || len > size_ - off) return false;
    out.resize(len);
    if (std::fseek(f_.get(), static_cast<long>(off), SEEK_SET) != 0) return false;
    // A short read counts as a failure, although out has its new length by then.
    return len == 0 || std::fread(out.data(), 1, len, f_.get()) == len;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// Bytes below 0x20 and the byte also_blank become blanks, and each run of blanks shrinks to one,
// so "  a\t\tb " gives "a b".
std::string squeeze_blanks(std::string_view s, unsigned char also_blank) {
    std::string out;
    for (unsigned char c : s) {
        const char ch = (c < 0x20 || c == also_blank) ? ' ' : static_cast<char>(c);
        // Testing for an empty result as well drops the blanks at the start; the loop below takes
        // off the one that may be left at the end.
        if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(ch);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string clean_name(std::string_view name) { return squeeze_blanks(name, 0x7F); }

// Names that differ only in the case of ASCII letters or in their runs of blanks share a key: "
// dos  box" and "DOS box" both give "DOS BOX".
std::string name_key(std::string_view name) { return upper(clean_name(name)); }

std::vector<std::string> split_newlines(const std::string& v) {
    std::vector<std::string> out;
    size_t start = 0;
    // The "<=" gives the text after the last line feed its own line even when it is empty: "a\n"
    // yields "a" and "", and an empty text yields one empty line.
    while (start <= v.size()) {
        size_t nl = v.find('\n', start);
        if (nl == std::string::npos) nl = v.size();
        std::string l = v.substr(start, nl - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(std::move(l));
        start = nl + 1;
    }
    return out;
}

std::string_view trim_view(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

// Takes the number at the start of the text and ignores what follows it, so "-007.50 kg" gives
// "-7.5" and "+.5" gives "0.5". Without a digit on either side of the point there is no number.
std::optional<std::string> canonical_number(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::string int_part, frac;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') int_part.push_back(s[i++]);
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') frac.push_back(s[i++]);
    }
    if (int_part.empty() && frac.empty()) return std::nullopt;
    const size_t nz = int_part.find_first_not_of('0');
    int_part = nz == std::string::npos ? "0" : int_part.substr(nz);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    std::string out;
    // Zero never keeps a minus sign, so "-0.00" and "0" end up as the same text.
    if (negative && !(int_part == "0" && frac.empty())) out.push_back('-');
    out += int_part;
    if (!frac.empty()) out += "." + frac;
    return out;
}

// Both arguments must be in the form canonical_number() returns. Without leading zeros the longer
// whole part is the larger number, so 9.5 < 10 by length alone, and fractions compare as text:
// "25" sorts before "3" as 0.25 < 0.3.
int compare_numbers(std::string_view a, std::string_view b) {
    const bool na = !a.empty() && a[0] == '-', nb = !b.empty() && b[0] == '-';
    if (na != nb) return na ? -1 : 1;
    if (na) {
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    auto split = [](std::string_view s) {
        const size_t dot = s.find('.');
        return std::pair{s.substr(0, dot), dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1)};
    };
    const auto [ia, fa] = split(a);
    const auto [ib, fb] = split(b);
    int r = 0;
    if (ia.size() != ib.size()) r = ia.size() < ib.size() ? -1 : 1;
    else if (const int c = ia.compare(ib); c != 0) r = c < 0 ? -1 : 1;
    else if (const int c2 = fa.compare(fb); c2 != 0) r = c2 < 0 ? -1 : 1;
    // The parts were compared without their signs, so two negative numbers need the result turned
    // round: 10 > 9.5 becomes -10 < -9.5.
    return na ? -r : r;
}

// Each pair is a first and a last year, and a year on its own gives the same number twice.
// "1987-1992" and "1987 to 1992" both give (1987, 1992).
std::vector<std::pair<int, int>> find_years(std::string_view t) {
    std::vector<std::pair<int, int>> out;
    auto is_digit = [&](size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    // A year: exactly four digits, not touching other digits.
    auto year_at = [&](size_t k) -> int {
        // Together with the test after the fourth digit this refuses longer numbers: "12345" holds
        // neither 1234 nor 2345.
        if (k > 0 && is_digit(k - 1)) return -1;
        for (size_t d = 0; d < 4; ++d)
            if (!is_digit(k + d)) return -1;
        if (is_digit(k + 4)) return -1;
        return (t[k] - '0') * 1000 + (t[k + 1] - '0') * 100 + (t[k + 2] - '0') * 10 + (t[k + 3] - '0');
    };
    size_t i = 0;
    while (i < t.size()) {
        const int y = is_digit(i) ? year_at(i) : -1;
        if (y < 0) {
            ++i;
            continue;
        }
        size_t j = i + 4;
        while (j < t.size() && t[j] == ' ') ++j;
        bool joined = false;
        if (j < t.size() && t[j] == '-') {
            ++j;
            joined = true;
        } else if (j + 1 < t.size() && (t[j] == 't' || t[j] == 'T') && (t[j + 1] == 'o' || t[j + 1] == 'O')) {
            j += 2;
            joined = true;
        }
        while (joined && j < t.size() && t[j] == ' ') ++j;
        const int y2 = joined && is_digit(j) ? year_at(j) : -1;
        // A second year lower than the first makes no range. Only the first is stored and the scan
        // goes on right behind it, so "1990-1985" gives (1990, 1990) and (1985, 1985).
        if (y2 >= y) {
            out.emplace_back(y, y2);
            i = j + 4;
        } else {
            out.emplace_back(y, y);
            i += 4;
        }
    }
    return out;
}

std::string record_input_limit(const char* what, size_t cap) {
    constexpr size_t kMiB = size_t{1} << 20;
    const std::string size = cap % kMiB == 0 ? std::to_string(cap / kMiB) + " MiB" : std::to_string(cap) + " bytes";
    return std::string(what) + " of at most " + size + " of input";
}

// The line feed is dropped and a carriage return stays in the line. Last bytes without a line feed
// still count as a line; End means that nothing was left.
CappedLine read_capped_line(std::istream& in, std::string& line, size_t cap) {
    line.clear();
    std::streambuf* buf = in.rdbuf();
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // Reading straight from the buffer does not touch the stream's state, so the end has
            // to be recorded by hand.
            in.setstate(std::ios::eofbit);
            return line.empty() ? CappedLine::End : CappedLine::Line;
        }
        if (c == '\n') return CappedLine::Line;
        // Tested before the byte is stored, so a line of exactly cap bytes passes. On TooLong the
        // rest of the line is still unread in the stream.
        if (line.size() >= cap) return CappedLine::TooLong;
        line.push_back(static_cast<char>(c));
    }
}

std::string check_command(const std::string& w) {
    std::string why;
    return dk::fmt::ParseCommand(w, &why) ? "" : why;
}

std::string shell_quote(const std::string& s) {
    if (!s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-=+:,@") ==
                          std::string::npos)
        return s;
    std::string out = "'";
    for (char c : s) {
        // A single quote cannot stand inside single quotes, so the quoting is closed, the quote
        // written with a backslash, and the quoting opened again: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
    }
    return out + "'";
}

std::string show_term(const std::string& term) {
    std::string out;
    for (unsigned char c : term) {
        if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out.push_back(static_cast<char>(c));
    }
    return "\"" + out + "\"";
}

}  // namespace dkbuild::detail

namespace dkbuild {

// The configuration file keeps the case of the base name while the others are in capitals: "films"
// gives FILMS.PST but films.cfg.
DbFileNames database_file_names(const std::string& base) {
    const std::string b = detail::upper(base);
    return {b + ".PST", b + ".LV2", b + ".LV3", b + ".REC", b + ".HLP", b + ".YRS", base + ".cfg"};
}

std::string delvekit_command(const std::string& program, const std::string& base, const std::string& out_dir) {
    std::error_code ec;
    std::string dir = std::filesystem::absolute(out_dir, ec).lexically_normal().string();
    // Normalising keeps the slash of a path such as "out/"; it is taken off here, except from the
    // root, which is nothing but the slash.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return "cd " + detail::shell_quote(dir) + " && " + detail::shell_quote(program) + " " + detail::shell_quote(base) +
           " " + detail::shell_quote("E=" + dir);
}

}  // namespace dkbuild

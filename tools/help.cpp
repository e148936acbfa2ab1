// Help compiler: help-source markup -> the help file of topic table and CR LF text lines.
//
// Markup: "{text}" shows text highlighted (it becomes count bytes 1..7 before the run,
// longer runs being cut into pieces of at most 7); "\{", "\}" and "\\" stand for the
// characters themselves; any other "\" is kept. Tabs advance to the next multiple of 8.
#include <map>

#include "dkbuild.h"
#include "formats/helpfile.h"
#include "formats/utf8text.h"
#include "internal.h"
#include "platform/cp437.h"
#include "platform/unicode_text.h"

namespace dkbuild {
namespace {

// Turns help markup into file bytes in two layers. compile_help_source cuts the source at its
// "@topic" lines into numbered sections, compile_help_topic splits a section into lines, and
// compile_line parses each line into plain and highlighted runs before encoding them. The finished
// topics are then packed together, and help_file_topic reads one back out. The first error ends
// the work and is returned as text with its origin and line, while warnings pile up and let the
// compile go on.
constexpr int kMaxVisible = 77;
constexpr int kMaxLines = 511;
constexpr size_t kMaxTopicBytes = 65535;

// A non-empty error marks failure; empty bytes alone do not, since a blank line compiles to none.
struct LineResult {
    std::string bytes;
    std::string error;
};

// Decodes UTF-8 one code point at a time: a byte that does not begin a well-formed sequence
// (overlong, a surrogate, past U+10FFFF, cut short) yields U+FFFD.
char32_t next_code_point(const std::string& s, size_t& i) {
    char32_t ch = 0;
    const size_t n = dk::fmt::Utf8Sequence(std::string_view(s).substr(i), ch);
    if (n == 0) {
        // Stepping a single byte keeps the caller's loop moving and gives the following byte its
        // own chance to start a character. A sequence cut after two of its three bytes therefore
        // yields two replacement characters.
        ++i;
        return dk::fmt::kReplacementCharacter;
    }
    i += n;
    return ch;
}

// A highlighted run as count-prefixed pieces of at most 7 characters: bytes of code page
// 437, clusters of UTF-8.
void append_highlighted(std::string& bytes, const std::string& text, dk::words::TextForm form) {
    constexpr int kMaxRun = 7;
    if (form == dk::words::TextForm::Cp437) {
        // 17 bytes become pieces counted 7, 7 and 3. An empty run writes nothing, so "{}" leaves
        // no trace.
        for (size_t p = 0; p < text.size(); p += kMaxRun) {
            const size_t n = std::min<size_t>(kMaxRun, text.size() - p);
            bytes.push_back(static_cast<char>(n));
            bytes.append(text, p, n);
        }
        return;
    }
    constexpr auto kUtf8 = plat::TextForm::Utf8;
    for (std::string_view rest = text; !rest.empty();) {
        const size_t n = plat::cluster_offset(rest, kUtf8, kMaxRun);
        const int clusters = plat::cluster_count(rest.substr(0, n), kUtf8);
        // Without this exit, a step of zero bytes would repeat forever.
        if (n == 0 || clusters == 0) break;
        bytes.push_back(static_cast<char>(clusters));
        bytes.append(rest.substr(0, n));
        rest.remove_prefix(n);
    }
}

// Appends a character in the topic's text form; false when it has none there.
bool append_help_char(std::string& out, char32_t cp, dk::words::TextForm form) {
    // Control characters must not reach the topic as text: bytes 1 to 7 would read as the count of
    // a highlighted run. U+FFFD is how next_code_point reports malformed input, so it is refused
    // here too.
    if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) return false;
    if (form == dk::words::TextForm::Cp437) return append_cp437_char(out, cp, Cp437Use::Help);
    plat::append_utf8(out, cp);
    return true;
}

LineResult compile_line(const std::string& line, std::vector<std::string>& warnings, const std::string& where,
                        dk::words::TextForm form) {
    // Runs of (highlighted?, text in the topic's form).
    std::vector<std::pair<bool, std::string>> runs{{false, ""}};
    bool in_highlight = false;
    int column = 0;
    size_t i = 0;
    while (i < line.size()) {
        char32_t cp = next_code_point(line, i);
        // The bounds test lets a backslash that ends the line stand for itself.
        if (cp == '\\' && i < line.size() && (line[i] == '{' || line[i] == '}' || line[i] == '\\')) {
            // The escaped character falls through to the ordinary append below, past the brace
            // tests, so it never opens or closes a run.
            cp = static_cast<unsigned char>(line[i++]);
        } else if (cp == '{') {
            if (in_highlight) return {"", where + ": \"{\" inside a highlighted run (write \\{ for the character)"};
            in_highlight = true;
            runs.emplace_back(true, "");
            continue;
        } else if (cp == '}') {
            if (!in_highlight) return {"", where + ": \"}\" without \"{\" (write \\} for the character)"};
            in_highlight = false;
            // Text after the brace needs a fresh plain run; adding to the last one would highlight
            // it.
            runs.emplace_back(false, "");
            continue;
        }
        std::string& out = runs.back().second;
        if (cp == '\t') {
            // At least one space is written, so a tab at column 3 adds five and a tab at column 8
            // adds eight. The spaces belong to the current run and count toward its pieces when
            // highlighted.
            do {
                out.push_back(' ');
                ++column;
            } while (column % 8 != 0);
            continue;
        }
        // The old size serves twice: to undo a refused character's partial output, and to count
        // the bytes a code page 437 form took, which may be more than one.
        const size_t before = out.size();
        if (!append_help_char(out, cp, form)) {
            out.resize(before);
            out.push_back('?');
            warnings.push_back(where + ": character U+" + [&] {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(cp));
                return std::string(buf);
            }() + (form == dk::words::TextForm::Cp437 ? " has no code page 437 form" : " is not text") + " and became \"?\"");
        }
        column += form == dk::words::TextForm::Cp437 ? static_cast<int>(out.size() - before) : plat::char_width(cp);
    }
    if (in_highlight) return {"", where + ": a highlighted run \"{...\" is not closed on its line"};
    // Braces, escaping backslashes and count bytes are not in the column count, so 77 visible
    // characters pass however much markup surrounds them.
    if (column > kMaxVisible)
        return {"", where + ": the line has " + std::to_string(column) + " visible characters; the limit is " +
                        std::to_string(kMaxVisible)};
    std::string bytes;
    for (const auto& [hl, text] : runs) {
        // Encoding waits until the runs are complete because each count byte precedes the text it
        // counts.
        if (hl) append_highlighted(bytes, text, form);
        else bytes += text;
    }
    return {bytes, ""};
}

}  // namespace

HelpResult compile_help_topic(const std::string& text, const std::string& origin, int first_line,
                              dk::words::TextForm form) {
    HelpResult r;
    std::vector<std::string> lines;
    size_t start = 0;
    // The "<=" gives empty text, or text ending in a line feed, one last empty line: "a\n" yields
    // "a" and "". The trimming of trailing blank lines then removes it.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = nl + 1;
    }
    // Just spaces and tabs make a line blank. Blank lines at the start or between others are kept
    // and count toward the line limit.
    auto blank = [](const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; };
    while (!lines.empty() && blank(lines.back())) lines.pop_back();
    if (static_cast<int>(lines.size()) > kMaxLines) {
        r.error = origin + ":" + std::to_string(first_line) + ": the topic has " + std::to_string(lines.size()) +
                  " lines; the limit is " + std::to_string(kMaxLines);
        return r;
    }
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string where = origin + ":" + std::to_string(first_line + static_cast<int>(k));
        LineResult lr = compile_line(lines[k], r.warnings, where, form);
        if (!lr.error.empty()) {
            r.error = lr.error;
            return r;
        }
        r.bytes += lr.bytes;
        r.bytes += "\r\n";
        // The size includes CR LF pairs and count bytes; exactly 65535 bytes still pass.
        if (r.bytes.size() > kMaxTopicBytes) {
            r.error = where + ": the topic exceeds " + std::to_string(kMaxTopicBytes) + " bytes";
            return r;
        }
    }
    r.ok = true;
    return r;
}

std::string assemble_help_file(const std::map<int, std::string>& topics) {
    return dk::fmt::AssembleHelpFile(topics);
}

HelpResult compile_help_source(const std::string& text, const std::string& origin) {
    HelpResult r;
    // Being ordered by topic number, the map also sets the compile order, so with several faulty
    // topics the lowest number is reported, wherever it stands in the source.
    std::map<int, std::pair<int, std::string>> sections;  // topic -> (first line, text)
    int current = -1;
    int line_no = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(start, nl - start);
        start = nl + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("@topic", 0) == 0) {
            const std::string arg = detail::trim(line.substr(6));
            // Four digits at most keep std::stoi from throwing. The test of line[6] rejects words
            // such as "@topics" and forms such as "@topic5".
            if (arg.empty() || arg.size() > 4 || arg.find_first_not_of("0123456789") != std::string::npos ||
                (line.size() > 6 && line[6] != ' ' && line[6] != '\t')) {
                r.error = origin + ":" + std::to_string(line_no) + ": \"@topic\" must be followed by a topic number from 0 to 9999";
                return r;
            }
            current = std::stoi(arg);
            // Numbers are compared after conversion, so "7" and "0007" are the same topic.
            if (sections.count(current)) {
                r.error = origin + ":" + std::to_string(line_no) + ": topic " + arg + " is given twice";
                return r;
            }
            // The text starts on the line after "@topic", which keeps reported line numbers true
            // to the source.
            sections[current] = {line_no + 1, ""};
            continue;
        }
        if (current < 0) continue;  // comment before the first topic
        sections[current].second += line;
        sections[current].second += '\n';
    }
    std::map<int, std::string> topics;
    for (const auto& [k, sec] : sections) {
        HelpResult t = compile_help_topic(sec.second, origin, sec.first);
        // Copied before the check of ok, so the warnings of a failing topic are returned with its
        // error.
        r.warnings.insert(r.warnings.end(), t.warnings.begin(), t.warnings.end());
        if (!t.ok) {
            r.error = t.error;
            return r;
        }
        topics[k] = t.bytes;
    }
    r.bytes = assemble_help_file(topics);
    r.ok = true;
    return r;
}

// Returns the topic as stored, with its count bytes and CR LF, not as markup.
std::optional<std::string> help_file_topic(const std::string& file, int topic) {
    const auto t = dk::fmt::LocateHelpTopic(detail::as_bytes(file), topic);
    if (t.status != dk::fmt::HelpTopic::Status::Found) return std::nullopt;
    return file.substr(t.start, t.length);
}

}  // namespace dkbuild

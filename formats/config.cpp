/*
 * Turns the bytes of a configuration file into a structure and back, and interprets the command
 * words found at its end. A cursor over the bytes hands out one item at a time, and the section
 * readers call it in the file's fixed order, each leaving it where the next one starts. An error
 * inside a section is thrown and caught in one place, so what was read before it stays in the
 * result. The parse may run twice, counting lengths first in bytes and then in characters; the
 * commands it read decide whether the second reading is used.
 */
#include "formats/config.h"

#include <algorithm>

#include "formats/utf8text.h"

namespace dk::fmt {

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Changes only ASCII letters, whatever the locale, so bytes from 0x80 up compare as they are.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool SameLetters(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal takes its length from a alone and would
    // otherwise read past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

constexpr std::string_view kCp437Name = "CP437", kUtf8Name = "UTF-8";
constexpr std::string_view kAccentsFold = "FOLD", kAccentsKeep = "KEEP";

}  // namespace

// ---------------------------------------------------------------- tokens
void CfgReader::skip_white() {
    while (pos_ < data_.size() && IsWhite(data_[pos_])) ++pos_;
}

void CfgReader::skip_line() {
    while (pos_ < data_.size() && data_[pos_] != '\n') ++pos_;
    // Steps over the line feed itself; a last line without one simply ends at the end of the
    // bytes.
    if (pos_ < data_.size()) ++pos_;
}

std::string CfgReader::rest_of_line() {
    const size_t start = pos_;
    skip_line();
    // The slice still holds the line's CR LF, which the trimming of trailing white space removes
    // along with the blanks.
    std::string_view rest = data_.substr(start, pos_ - start);
    while (!rest.empty() && IsWhite(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && IsWhite(rest.back())) rest.remove_suffix(1);
    return std::string(rest);
}

std::optional<std::string> CfgReader::raw_text_item_no_skip() {
    // The search does not stop at a line end, so an item whose "~" is missing runs on to the next
    // "~" in the file; the callers' length limits can then refuse it.
    const size_t tilde = data_.find('~', pos_);
    if (tilde == std::string_view::npos || tilde == pos_) return std::nullopt;
    std::string text(data_.substr(pos_, tilde - pos_));
    pos_ = tilde + 1;
    return text;
}

std::optional<std::string> CfgReader::text_item() {
    auto text = raw_text_item_no_skip();
    // Leaves the position on the first character of the next item, which matters because a
    // following text item does not skip white space before itself.
    if (text) skip_white();
    return text;
}

std::optional<int64_t> CfgReader::number() {
    // Works on a copy of the position, so that a lone sign or a word leaves pos_ untouched for
    // whoever reads the same characters next.
    size_t p = pos_;
    while (p < data_.size() && IsWhite(data_[p])) ++p;
    bool negative = false;
    if (p < data_.size() && (data_[p] == '-' || data_[p] == '+')) negative = data_[p++] == '-';
    if (p >= data_.size() || !IsDigit(data_[p])) return std::nullopt;
    int64_t value = 0;
    while (p < data_.size() && IsDigit(data_[p])) {
        // Holding the value at 2^40 after each digit keeps the next multiplication by ten far
        // inside 64 bits, however many digits follow. The result is still beyond the ranges the
        // callers check, so an oversized number is refused rather than wrapped.
        value = std::min<int64_t>(value * 10 + (data_[p] - '0'), int64_t{1} << 40);
        ++p;
    }
    pos_ = p;
    return negative ? -value : value;
}

std::optional<std::string> CfgReader::word() {
    skip_white();
    if (at_end()) return std::nullopt;
    const size_t start = pos_;
    while (pos_ < data_.size() && !IsWhite(data_[pos_])) ++pos_;
    std::string w(data_.substr(start, pos_ - start));
    skip_white();
    return w;
}

std::optional<char> CfgReader::character() {
    skip_white();
    if (at_end()) return std::nullopt;
    // White space after the character is left in place; a field line relies on this, since its
    // full name is whatever remains before the line feed.
    return data_[pos_++];
}

int CfgReader::line() const {
    // The position is clamped because set_pos takes any value. Counting starts at the first byte
    // on each call, which is acceptable for error messages but not for a loop.
    const auto end = data_.begin() + static_cast<long>(std::min(pos_, data_.size()));
    return 1 + static_cast<int>(std::count(data_.begin(), end, '\n'));
}

// ---------------------------------------------------------------- commands
namespace {

// The number after "/X=": its leading decimal digits, as the program has always read it, so
// that "/N=3" directly followed by the end-of-file byte or "/M=100x" give 3 and 100; no
// digit at all reads as 0. Values past 9 digits are held there (they are out of every range).
long CommandNumber(std::string_view word) {
    long n = 0;
    for (size_t i = 3; i < word.size() && IsDigit(word[i]); ++i) n = std::min(n * 10 + (word[i] - '0'), 999999999L);
    return n;
}

std::optional<CfgCommand> Refuse(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return std::nullopt;
}

}  // namespace

std::optional<CfgCommand> ParseCommand(std::string_view word, std::string* why) {
    if (word.size() < 2 || word[0] != '/') return Refuse(why, "a command begins with \"/\"");
    const char letter = Upper(word[1]);
    CfgCommand cmd;
    // Accepted before the "=" test, so "/B" alone and "/Bxyz" both give the default kind, Mono.
    if (letter == 'B') return cmd;
    if (word.size() < 3 || word[2] != '=')
        return Refuse(why, "the third character of a command must be \"=\"");
    // Both ends of the range are allowed, and the ranges passed below fit in 16 bits, so the cast
    // loses nothing. A missing number reads as 0: "/N=" is accepted as 0, while "/M=" is refused
    // because its range starts at 1.
    auto number_in = [&](CfgCommand::Kind kind, long lo, long hi) -> std::optional<CfgCommand> {
        const long n = CommandNumber(word);
        if (n < lo || n > hi)
            return Refuse(why, "the number must be from " + std::to_string(lo) + " to " +
                                   std::to_string(hi));
        cmd.kind = kind;
        cmd.number = static_cast<int16_t>(n);
        return cmd;
    };
    switch (letter) {
        case 'M': return number_in(CfgCommand::Kind::MouseDelay, 1, 1000);
        case 'L': return number_in(CfgCommand::Kind::LLConv, 0, 7);
        case 'N': return number_in(CfgCommand::Kind::NameLen, 0, 12);
        case 'D':
            // The character after "="; a word that ends there gives the zero that ends it.
            cmd.kind = CfgCommand::Kind::Delim;
            // Going through signed char makes the stored value the same whether plain char is
            // signed or not: byte 0x82 gives -126. Characters after the first are ignored.
            cmd.number = word.size() > 3 ? static_cast<int16_t>(static_cast<signed char>(word[3])) : 0;
            return cmd;
        case 'E': {
            const std::string_view value = word.substr(3);
            // The whole value must match, unlike a number, where trailing characters are ignored:
            // "/E=utf-8" is accepted and "/E=UTF-8x" is refused.
            if (!SameLetters(value, kCp437Name) && !SameLetters(value, kUtf8Name))
                return Refuse(why, "the text form must be CP437 or UTF-8");
            cmd.kind = CfgCommand::Kind::TextForm;
            cmd.number = static_cast<int16_t>(SameLetters(value, kUtf8Name) ? words::TextForm::Utf8 : words::TextForm::Cp437);
            return cmd;
        }
        case 'A': {
            const std::string_view value = word.substr(3);
            if (!SameLetters(value, kAccentsFold) && !SameLetters(value, kAccentsKeep))
                return Refuse(why, "the accents of terms must be FOLD or KEEP");
            cmd.kind = CfgCommand::Kind::Accents;
            cmd.number = SameLetters(value, kAccentsKeep) ? 1 : 0;
            return cmd;
        }
        case 'P':
        case 'G':
            cmd.kind = letter == 'P' ? CfgCommand::Kind::OutPath : CfgCommand::Kind::GrfPath;
            cmd.path = std::string(word.substr(3));
            return cmd;
        default: return Refuse(why, "unknown command letter");
    }
}

bool IsEndOfFileWord(std::string_view word) { return !word.empty() && word[0] == '\x1A'; }

bool IsDatabaseCommand(const CfgCommand& cmd) {
    return cmd.kind == CfgCommand::Kind::TextForm || cmd.kind == CfgCommand::Kind::Accents;
}

// ---------------------------------------------------------------- text form
// Accents matter to UTF-8 terms only (code page 437 terms keep them), so a code page 437
// database's configuration stays as it was.
std::vector<std::string> TextFormCommands(const words::WordRule& text) {
    std::vector<std::string> out;
    if (text.form == words::TextForm::Utf8) out.push_back("/E=" + std::string(kUtf8Name));
    if (text.form == words::TextForm::Utf8 && text.keep_accents) out.push_back("/A=" + std::string(kAccentsKeep));
    return out;
}

words::WordRule TextFormOf(const std::vector<std::string>& commands) {
    words::WordRule text;
    for (const std::string& w : commands) {
        const auto cmd = ParseCommand(w);
        // A refused word is passed over, so the result depends only on the commands that parse.
        // Form and accents are set independently, so the order of "/E=" and "/A=" does not matter.
        if (!cmd) continue;
        if (cmd->kind == CfgCommand::Kind::TextForm) text.form = static_cast<words::TextForm>(cmd->number);
        if (cmd->kind == CfgCommand::Kind::Accents) text.keep_accents = cmd->number != 0;
    }
    return text;
}

// ---------------------------------------------------------------- the whole file
namespace {

// Raised inside the parse; ParseConfig turns it into CfgParse::error.
struct Stop {
    CfgError error;
};

// Does not return, which is why the helpers below may dereference an optional right after testing
// it.
[[noreturn]] void Fail(const std::string& text, CfgError::Kind kind = CfgError::Kind::Malformed) {
    throw Stop{CfgError{kind, text}};
}

std::string At(const CfgReader& cfg) { return " (line " + std::to_string(cfg.line()) + ")"; }

// How the limits of names and titles count: code page 437 bytes, or the characters of a
// UTF-8 database's text (a byte that is not UTF-8 counts as one).
enum class Count { Bytes, Characters };

size_t Length(std::string_view s, Count count) {
    if (count == Count::Bytes) return s.size();
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) {
        char32_t ch = 0;
        const size_t len = Utf8Sequence(s.substr(i), ch);
        // A length of 0 still advances one byte, so the loop ends on any input. Each step uses at
        // least one byte, so the character count is never above the byte count.
        i += len == 0 ? 1 : len;
    }
    return n;
}

std::string Text(CfgReader& cfg, const char* what, size_t limit, Count count = Count::Bytes) {
    auto t = cfg.text_item();
    // An empty item, a "~" with nothing before it, also arrives here as nothing and stops the
    // parse.
    if (!t) Fail(std::string("the file ends before ") + what + At(cfg));
    // An item of exactly the limit passes: a 14-character name is accepted and one of 15 is not.
    if (Length(*t, count) > limit)
        Fail(std::string(what) + " longer than " + std::to_string(limit) + " characters" + At(cfg));
    return *t;
}

int64_t Number(CfgReader& cfg, const char* what, int64_t lo, int64_t hi) {
    auto n = cfg.number();
    if (!n) Fail(std::string("the file ends or is malformed before ") + what + At(cfg));
    if (*n < lo || *n > hi)
        Fail(std::string(what) + " outside " + std::to_string(lo) + ".." + std::to_string(hi) + At(cfg));
    return *n;
}

// The numbers of an index line; the first that is missing ends the line.
void ReadIndexNumbers(CfgReader& cfg, CfgIndexLine& ix) {
    // Each row sets exactly one of the two pointers, which selects both the range check and the
    // destination type. The order of the rows is the order of the numbers in the file.
    const struct {
        int16_t* s16;
        uint32_t* u32;
        const char* what;
    } fields[] = {
        {&ix.blocks_plus_one, nullptr, "an index's block count"},
        {&ix.top, nullptr, "an index's block size"},
        {&ix.end, nullptr, "an index's last block size"},
        {nullptr, &ix.lv3, "an index's directory address"},
        {nullptr, &ix.lv2, "an index's term address"},
        {nullptr, &ix.main, "an index's posting offset"},
        {&ix.data_field, nullptr, "an index's data field number"},
    };
    for (const auto& f : fields) {
        auto n = cfg.number();
        // number() skips line ends too, so a short line is ended by the first text that is not a
        // number, normally the next name. The fields not reached keep their defaults, and
        // ix.numbers tells how many were read.
        if (!n) break;
        if (f.s16) {
            if (*n < -32768 || *n > 32767) Fail(std::string(f.what) + " outside -32768..32767" + At(cfg));
            *f.s16 = static_cast<int16_t>(*n);
        } else {
            if (*n < 0 || *n > 0xFFFFFFFFLL) Fail(std::string(f.what) + " outside 0..4294967295" + At(cfg));
            *f.u32 = static_cast<uint32_t>(*n);
        }
        ++ix.numbers;
    }
    // Moves to the start of the next index name, which is read without skipping anything before
    // it.
    cfg.skip_white();
}

void ReadIndexes(CfgReader& cfg, CfgFile& out, Count count) {
    bool kept = false;
    for (int i = 0; i < out.declared_indexes; ++i) {
        CfgIndexLine ix;
        ix.name = Text(cfg, "an index name", kCfgMaxName, count);
        auto type = cfg.character();
        if (!type) Fail("the file ends inside an index line");
        ix.type = *type;
        ReadIndexNumbers(cfg, ix);
        // One line with a nonzero block count is enough. Lines with 0 are still stored, so
        // out.indexes keeps the file's numbering; a file that declares no indexes fails below as
        // well.
        kept = kept || ix.blocks_plus_one != 0;
        out.indexes.push_back(std::move(ix));
    }
    if (!kept) Fail("no index has blocks, so there is no index to offer", CfgError::Kind::NoUsableIndex);
}

void ReadFields(CfgReader& cfg, CfgFile& out, Count count) {
    for (int i = 0; i < out.declared_fields; ++i) {
        CfgFieldLine f;
        // Read raw so that leading blanks stay in the name. This works from line to line because
        // rest_of_line() below stops exactly after the line feed.
        auto name = cfg.raw_text_item_no_skip();
        if (!name) Fail("the file ends before field line " + std::to_string(i + 1));
        if (Length(*name, count) > kCfgMaxName) Fail("a field name longer than 14 characters" + At(cfg));
        f.name = std::move(*name);
        f.length = static_cast<int16_t>(Number(cfg, "a field length", -32768, 32767));
        auto type = cfg.character();
        if (!type) Fail("the file ends inside a field line");
        f.type = *type;
        f.full_name = cfg.rest_of_line();
        out.fields.push_back(std::move(f));
    }
}

// A heading, then up to ten triples; a triple that is not three numbers is not read (its
// numbers belong to what follows, e.g. the next heading).
void ReadFormats(CfgReader& cfg, CfgFile& out, Count count) {
    for (int f = 0; f < out.declared_formats; ++f) {
        CfgFormat fm;
        fm.heading = Text(cfg, "a browse format heading", kCfgMaxHeading, count);
        for (int k = 0; k < kCfgMaxTriples; ++k) {
            // Remembered before each triple so that a partial one can be undone. With "5 10 20"
            // and then the heading "1990 LIST~", the second round reads 1990, finds no second
            // number and returns here, leaving 1990 to the heading.
            const size_t mark = cfg.pos();
            auto a = cfg.number();
            auto b = a ? cfg.number() : std::nullopt;
            auto c = b ? cfg.number() : std::nullopt;
            if (!c) {
                cfg.set_pos(mark);
                break;
            }
            for (int64_t v : {*a, *b, *c})
                if (v < -32767 || v > 32767) Fail("a browse format number outside -32767..32767" + At(cfg));
            fm.triples.push_back(
                {static_cast<int16_t>(*a), static_cast<int16_t>(*b), static_cast<int16_t>(*c)});
        }
        // The rewind may have put back the line end before the next heading or command, and a
        // heading would otherwise begin with it.
        cfg.skip_white();
        out.formats.push_back(std::move(fm));
    }
}

void ReadCommands(CfgReader& cfg, CfgFile& out) {
    while (auto w = cfg.word()) {
        // Tested before the length and the syntax, so such a word can hold anything. Reading goes
        // on with the words after it.
        if (IsEndOfFileWord(*w)) continue;
        if (w->size() > kCfgMaxCommand) Fail("a command longer than 79 characters");
        std::string why;
        // Only acceptance matters here; the word itself is stored, so that FormatConfig can write
        // it back unchanged.
        if (!ParseCommand(*w, &why))
            Fail("the command \"" + *w + "\" is not accepted: " + why + At(cfg), CfgError::Kind::BadCommand);
        out.commands.push_back(std::move(*w));
    }
}

void ReadAll(CfgReader& cfg, CfgParse& r, Count count) {
    CfgFile& f = r.file;
    // Each stage is set before its section is read, because a throw leaves the value standing as
    // the place where reading stopped.
    r.stage = CfgStage::Paths;
    for (auto& p : f.paths) p = Text(cfg, "a database file path", kCfgMaxPath);
    f.help_path = Text(cfg, "the help file path", kCfgMaxPath);
    f.other_path = Text(cfg, "the sixth path", kCfgMaxPath);

    r.stage = CfgStage::Counts;
    // The bound is far above the real limit so that a count such as 600 gets its own error kind
    // below, after the title has been read; only counts beyond 1048576 are reported as malformed
    // here.
    f.declared_fields = static_cast<int>(Number(cfg, "the number of fields", 0, 1 << 20));
    f.declared_indexes = static_cast<int>(Number(cfg, "the number of indexes", 0, 1 << 20));
    f.declared_formats = static_cast<int>(Number(cfg, "the number of browse formats", 0, kCfgMaxFormats));
    cfg.skip_white();
    f.title = Text(cfg, "the database title", kCfgMaxTitle, count);
    if (f.declared_fields > kCfgMaxFields)
        Fail("more than 512 fields", CfgError::Kind::TooManyFields);
    if (f.declared_indexes > kCfgMaxIndexes)
        Fail("more than 512 indexes", CfgError::Kind::TooManyIndexes);

    r.stage = CfgStage::Indexes;
    ReadIndexes(cfg, f, count);
    r.stage = CfgStage::Fields;
    ReadFields(cfg, f, count);
    r.stage = CfgStage::Formats;
    ReadFormats(cfg, f, count);
    r.stage = CfgStage::Commands;
    ReadCommands(cfg, f);
    r.stage = CfgStage::Done;
}

CfgParse ParseCounting(std::string_view bytes, Count count) {
    // Declared outside the try block, so the sections filled before a Stop survive it and are
    // returned with the error.
    CfgParse r;
    CfgReader cfg(bytes);
    try {
        ReadAll(cfg, r, count);
    } catch (const Stop& s) {
        r.error = s.error;
    }
    return r;
}

}  // namespace

CfgParse ParseConfig(std::string_view bytes) {
    CfgParse r;
    if (bytes.size() > kCfgMaxBytes) {
        r.stage = CfgStage::Paths;
        r.error = CfgError{CfgError::Kind::Malformed, "the file is larger than 16 MB"};
        return r;
    }
    // Bytes are the stricter count, so a file accepted here would also pass when counted in
    // characters and needs no second reading.
    r = ParseCounting(bytes, Count::Bytes);
    if (r.ok()) return r;
    // The title and the names of a UTF-8 database are limited in characters: a file that
    // only reads so, and says it is UTF-8, is read so.
    CfgParse by_characters = ParseCounting(bytes, Count::Characters);
    // The file must itself say UTF-8. A title of 40 two-byte letters is 80 bytes, over the limit
    // of 79, but passes as 40 characters if "/E=UTF-8" is among the commands.
    if (by_characters.ok() && TextFormOf(by_characters.file.commands).form == words::TextForm::Utf8)
        return by_characters;
    // When neither reading is accepted, the result and the error are those of the byte count.
    return r;
}

// Checks nothing: for ParseConfig to read the result back, the declared counts must equal the
// sizes of the lists, and the paths, title, names and headings must be non-empty, within their
// limits and without a "~".
std::string FormatConfig(const CfgFile& f) {
    std::string c;
    auto line = [&](const std::string& s) { c += s + "\r\n"; };
    for (const auto& p : f.paths) line(p + "~");
    line(f.help_path + "~");
    line(f.other_path + "~");
    line(std::to_string(f.declared_fields) + " " + std::to_string(f.declared_indexes) + " " +
         std::to_string(f.declared_formats));
    line(f.title + "~");
    for (const auto& ix : f.indexes)
        line(ix.name + "~ " + std::string(1, ix.type) + " " + std::to_string(ix.blocks_plus_one) + " " +
             std::to_string(ix.top) + " " + std::to_string(ix.end) + " " + std::to_string(ix.lv3) + " " +
             std::to_string(ix.lv2) + " " + std::to_string(ix.main) + " " + std::to_string(ix.data_field));
    for (const auto& fl : f.fields)
        line(fl.name + "~ " + std::to_string(fl.length) + " " + std::string(1, fl.type) +
             (fl.full_name.empty() ? "" : " " + fl.full_name));
    for (const auto& fm : f.formats) {
        line(fm.heading + "~");
        std::string t;
        for (const auto& tr : fm.triples)
            t += (t.empty() ? "" : "  ") + std::to_string(tr[0]) + " " + std::to_string(tr[1]) + " " +
                 std::to_string(tr[2]);
        // Written even when there are no triples; the empty line is skipped as white space on
        // reading.
        line(t);
    }
    for (const auto& cmd : f.commands) line(cmd);
    return c;
}

std::string YearFileOf(const std::string& help) {
    const size_t dot = help.rfind('.');
    const size_t slash = help.rfind('\\');
    // A dot before the last backslash belongs to a directory: "\A.B\HELP" becomes "\A.B\HELP.YRS",
    // not "\A.YRS".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return help + ".YRS";
    return help.substr(0, dot) + ".YRS";
}

}  // namespace dk::fmt

// Importers: tagged text, CSV (RFC 4180), dictd dictionaries, JSON Lines and folders of
// documents -> record streams.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <span>
#include <thread>

#include <zlib.h>

#include "dkbuild.h"
#include "formats/recordtext.h"
#include "formats/utf8text.h"
#include "platform/cp437.h"
#include "platform/unicode_text.h"
#include "internal.h"
#include "dictentry.h"
#include "named_input.h"
#include "ordered_work.h"
#include "stanza.h"

namespace dkbuild {
namespace {

using namespace detail;

using Warn = std::function<void(const std::string&)>;
using Meter = std::shared_ptr<InputMeter>;

// Records between two updates of a meter that costs a system call to read.
constexpr long kMeterEvery = 64;

// The meter's total: the input file's size on disk.
void measure(const Meter& meter, const std::string& path) {
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(path, ec); meter && !ec) meter->total = size;
}

std::string utf8_of(char32_t cp) {
    std::string s;
    plat::append_utf8(s, cp);
    return s;
}

std::string describe_character(char32_t cp) {
    if (cp == 0xFFFD) return "an invalid UTF-8 byte";
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return "\"" + utf8_of(cp) + "\" (" + buf + ")";
}

// What converting one input's text changed: characters that became "?" (with the first
// few and their lines) and characters written as a near code page 437 form (with the
// first few different ones and what they became).
struct Loss {
    long count = 0;
    std::vector<std::string> samples;
    long changed = 0;
    std::vector<std::pair<char32_t, std::string>> changes;  // character, where it was first seen
    void add(const std::u32string& lost, const std::string& where) {
        count += static_cast<long>(lost.size());
        for (char32_t cp : lost) {
            if (samples.size() >= 5) return;
            std::string sample = where + " " + describe_character(cp);
            if (std::find(samples.begin(), samples.end(), sample) == samples.end()) samples.push_back(std::move(sample));
        }
    }
    // What another part of the same input noted, after what this part did.
    void merge(const Loss& later) {
        count += later.count;
        for (const auto& smp : later.samples)
            if (samples.size() < 5 && std::find(samples.begin(), samples.end(), smp) == samples.end()) samples.push_back(smp);
        changed += later.changed;
        for (const auto& change : later.changes)
            if (changes.size() < 5 &&
                std::none_of(changes.begin(), changes.end(), [&](const auto& c) { return c.first == change.first; }))
                changes.push_back(change);
    }
    void add_changed(const std::u32string& chars, const std::string& where) {
        changed += static_cast<long>(chars.size());
        for (char32_t cp : chars) {
            if (changes.size() >= 5) return;
            if (std::none_of(changes.begin(), changes.end(), [&](const auto& c) { return c.first == cp; }))
                changes.emplace_back(cp, where);
        }
    }
};

// How the UTF-8 input becomes record text: code page 437 (transliterated, or with
// strict_cp437 refused at the first character the code page lacks) or NFC UTF-8 (ill-formed
// bytes as U+FFFD, counted as lost).
struct TextMaker {
    dk::words::TextForm form = dk::words::TextForm::Cp437;
    bool strict = false;
    std::u32string lost, changed;
    std::string scratch;
    void append(std::string& out, std::string_view text, const std::string& path, long line) {
        if (form == dk::words::TextForm::Utf8) {
            scratch.clear();
            for (size_t n = dk::fmt::AppendWellFormedUtf8(scratch, text); n > 0; --n) lost.push_back(0xFFFD);
            append_nfc(out, scratch);
            return;
        }
        const size_t before = changed.size(), lost_before = lost.size();
        // Composed first, so that a letter and its combining accent find their one byte.
        scratch.clear();
        if (dk::fmt::FirstInvalidUtf8(text) == std::string_view::npos) append_nfc(scratch, text);
        else scratch.assign(text);
        append_cp437(out, scratch, &lost, Cp437Use::Text, &changed);
        // A byte that is not UTF-8 is lost in either form, so only a real character that
        // code page 437 lacks asks for UTF-8.
        if (!strict) return;
        const auto real = std::find_if(lost.begin() + static_cast<long>(lost_before), lost.end(),
                                       [](char32_t cp) { return cp != 0xFFFD; });
        if (changed.size() > before || real != lost.end())
            throw TextFormNeeded((line > 0 ? path + ":" + std::to_string(line) : path) + ": " +
                                 describe_character(changed.size() > before ? changed[before] : *real) +
                                 " has no code page 437 form");
    }
};

// A line with its tabs expanded to the next column that is a multiple of 8, columns counted
// as the database will show the line: display cells in UTF-8 (two for a double-width
// character), a cell a character with its marks in code page 437 (one byte each there).
std::string expand_tabs(std::string_view line, dk::words::TextForm form) {
    constexpr int kTabStop = 8;
    constexpr auto kUtf8 = plat::TextForm::Utf8;  // the input's form
    std::string out;
    int column = 0;
    size_t from = 0;
    for (size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', from)) {
        const std::string_view piece = line.substr(from, tab - from);
        out += piece;
        column += form == dk::words::TextForm::Utf8 ? plat::display_width(piece, kUtf8) : plat::cluster_count(piece, kUtf8);
        do {
            out.push_back(' ');
            ++column;
        } while (column % kTabStop != 0);
        from = tab + 1;
    }
    out += line.substr(from);
    return out;
}

// Input text (UTF-8 lines) -> field bytes: a text field fills its lines into paragraphs
// (an empty line is a paragraph break, byte 0xFF); a pre-formatted field keeps its lines,
// each ended by a zero byte but the last. `line` is the input line for the warning
// about characters that became "?" or changed (0: `path` names the place alone).
std::string field_value(std::span<const std::string> lines, bool preformatted, TextMaker& maker, Loss& loss,
                        const std::string& path, long line) {
    std::string out;
    maker.lost.clear();
    maker.changed.clear();
    if (preformatted) {
        size_t first = 0, last = lines.size();
        while (first < last && trim(lines[first]).empty()) ++first;
        while (last > first && trim(lines[last - 1]).empty()) --last;
        for (size_t k = first; k < last; ++k) {
            std::string l = expand_tabs(lines[k], maker.form);
            while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
            if (k > first) out.push_back('\0');
            maker.append(out, l, path, line);
        }
    } else {
        bool pending_break = false;
        for (const auto& raw : lines) {
            const std::string_view l = trim_view(raw);
            if (l.empty()) {
                pending_break = !out.empty();
                continue;
            }
            if (pending_break) out.push_back('\xFF');
            else if (!out.empty()) out.push_back(' ');
            pending_break = false;
            maker.append(out, l, path, line);
        }
    }
    for (char& c : out)
        if (c != 0 && static_cast<unsigned char>(c) < 0x20) c = ' ';
    const std::string where = line > 0 ? "line " + std::to_string(line) : path;
    if (!maker.lost.empty()) loss.add(maker.lost, where);
    if (!maker.changed.empty()) loss.add_changed(maker.changed, where);
    return out;
}

// Field numbers by input name (the field's source name, or its own name).
std::map<std::string, int> field_map(const DbDefinition& def) {
    // A source name replaces the field's own name, which then no longer matches input. Keys pass
    // through name_key(), so lookups must use the same form; if two fields share a key, the later
    // one wins.
    std::map<std::string, int> m;
    for (size_t k = 0; k < def.fields.size(); ++k)
        m[name_key(def.fields[k].source.empty() ? def.fields[k].name : def.fields[k].source)] = static_cast<int>(k);
    return m;
}

struct Common {
    std::string path;
    DbDefinition def;
    std::map<std::string, int> fields;
    std::unordered_map<std::string, int> by_raw_name;  // names as the input spells them (-1: no field)
    std::set<std::string> unknown;
    // The field of a name as the input spells it, or -1 (warned once).
    int field_of(const std::string& raw) {
        if (const auto it = by_raw_name.find(raw); it != by_raw_name.end()) return it->second;
        const auto it = fields.find(name_key(raw));
        const int f = it == fields.end() ? -1 : it->second;
        if (f < 0) unknown_name(raw);
        by_raw_name.emplace(raw, f);
        return f;
    }
    Loss loss;
    Warn warn;
    TextMaker maker{def.word_rule.form, def.strict_cp437 && def.word_rule.form == dk::words::TextForm::Cp437, {}, {}, {}};
    std::string value(std::span<const std::string> lines, bool preformatted, long line) {
        return field_value(lines, preformatted, maker, loss, path, line);
    }
    void unknown_name(const std::string& name) {
        if (unknown.insert(name_key(name)).second && warn)
            warn(path + ": \"" + clean_name(name) + "\" is no field of the database; its values are left out");
    }
    void finish() {
        const bool utf8 = def.word_rule.form == dk::words::TextForm::Utf8;
        if (loss.count && warn) {
            std::string first;
            for (const auto& smp : loss.samples) first += (first.empty() ? "" : ", ") + smp;
            const std::string what = utf8 ? " not UTF-8 and became U+FFFD (" : " no code page 437 form and became \"?\" (";
            warn(path + ": " + std::to_string(loss.count) +
                 (utf8 ? (loss.count == 1 ? " byte is" : " bytes are") : (loss.count == 1 ? " character has" : " characters have")) +
                 what + first + (loss.count > static_cast<long>(loss.samples.size()) ? ", ..." : "") + ")");
        }
        if (loss.changed && warn) {
            std::string first;
            for (const auto& [cp, where] : loss.changes) {
                const std::string near = utf8_to_cp437(utf8_of(cp));
                first += (first.empty() ? "" : ", ") + ("\"" + utf8_of(cp) + "\" -> \"" + dk::fmt::Cp437ToUtf8(near) + "\" (" + where + ")");
            }
            warn(path + ": " + std::to_string(loss.changed) +
                 (loss.changed == 1 ? " character has" : " characters have") +
                 " no code page 437 form and became a near one (" + first +
                 (loss.changed > static_cast<long>(loss.changes.size()) ? ", ..." : "") +
                 "); --encoding utf-8 keeps them");
        }
        loss = Loss{};
    }
};

// ------------------------------------------------------------------ tagged text
// Tagged text is cut into pieces of whole stanzas (a piece ends after a blank line), which
// several threads read and convert side by side; the records come out in input order, and
// what a piece noted (names that are no field, characters lost or changed, the error that
// stopped it) is taken up as its records are handed out, so that warnings and errors are
// those of reading the input in one go.
constexpr size_t kTaggedPieceBytes = 512 << 10;

struct TaggedPiece {
    std::string text;
    long first_line = 0;  // lines of the input before the piece
    uint64_t bytes = 0;   // of the input, for the progress
    std::vector<Record> records;
    std::vector<std::pair<size_t, std::string>> unknown;  // names that are no field, by the record where first seen
    Loss loss;
    std::exception_ptr failure;  // what stopped the piece after its records
};

// Cuts a file into pieces that end after a blank line (or at the end of the file).
class TaggedCutter {
public:
    TaggedCutter(const std::string& path, size_t piece_bytes, size_t record_cap)
        : path_(path), f_(open_file(path, "rb")), piece_(std::max<size_t>(piece_bytes, 1)), record_cap_(record_cap) {}
    bool ok() const { return static_cast<bool>(f_); }
    bool cut(TaggedPiece& piece) {
        std::string& buf = piece.text;
        buf.swap(carry_);
        carry_.clear();
        size_t checked = 0;  // the lines that end before this are not blank
        for (;;) {
            if (f_) {
                const size_t old = buf.size();
                buf.resize(old + piece_);
                const size_t got = std::fread(buf.data() + old, 1, piece_, f_.get());
                buf.resize(old + got);
                if (got == 0) {
                    // A read that fails is not the end of the input: the piece stops there.
                    if (std::ferror(f_.get())) piece.failure = std::make_exception_ptr(InputError(path_ + ": cannot be read"));
                    f_.reset();
                }
            }
            if (!f_) break;
            if (const size_t end = last_blank_line_end(buf, checked); end != std::string::npos) {
                carry_.assign(buf, end);
                buf.resize(end);
                break;
            }
            // No blank line yet: the piece is one stanza. Once its lines (or the line being
            // read) pass the cap, the input is read no further: the piece keeps enough of
            // the stanza for reading it to fail as reading the whole would (at the cap, or
            // at a malformed line before it), and the cap's error stands in case it does not.
            const size_t nl = buf.rfind('\n');
            checked = nl == std::string::npos ? 0 : nl + 1;
            if (checked > record_cap_ || buf.size() - checked > record_cap_) {
                buf.resize(std::min(buf.size(), checked + record_cap_ + 1));
                piece.failure = std::make_exception_ptr(
                    InputError(path_ + ":" + std::to_string(lines_ + 1) + ": expected " +
                               record_input_limit("a record", record_cap_) + " (records end at a blank line)"));
                f_.reset();
                break;
            }
        }
        if (buf.empty() && !piece.failure) return false;
        piece.first_line = lines_;
        piece.bytes = buf.size();
        lines_ += static_cast<long>(std::count(buf.begin(), buf.end(), '\n'));
        return true;
    }

private:
    // Just past the line feed of the last blank line of buf that ends at or after `from`
    // (npos: none).
    static size_t last_blank_line_end(const std::string& buf, size_t from) {
        size_t nl = buf.rfind('\n');
        while (nl != std::string::npos && nl >= from) {
            const size_t prev = nl == 0 ? std::string::npos : buf.rfind('\n', nl - 1);
            const size_t start = prev == std::string::npos ? 0 : prev + 1;
            if (is_blank_line(std::string_view(buf).substr(start, nl - start))) return nl + 1;
            nl = prev;
        }
        return std::string::npos;
    }

    std::string path_;
    FilePtr f_;
    size_t piece_;
    size_t record_cap_;
    std::string carry_;  // the start of the next piece
    long lines_ = 0;
};

// Reads the stanzas of a piece into records (on any thread: `common` is only read).
void read_tagged_piece(const Common& common, TaggedPiece& piece) {
    size_t at = 0;
    const std::string_view text = piece.text;
    StanzaReader reader(
        [&](std::string& line) {
            if (at >= text.size()) return false;
            size_t nl = text.find('\n', at);
            if (nl == std::string_view::npos) nl = text.size();
            line.assign(text.substr(at, nl - at));
            at = nl + 1;
            return true;
        },
        common.path, false, piece.first_line, record_input_cap(common.def.record_input_bytes));
    TextMaker maker{common.maker.form, common.maker.strict, {}, {}, {}};
    std::unordered_map<std::string, int> by_raw_name;
    Stanza s;
    const std::exception_ptr cut_failure = std::exchange(piece.failure, nullptr);
    try {
        std::string err;
        while (reader.next(s, &err)) {
            Record rec;
            rec.origin = common.path + ":" + std::to_string(s.line);
            rec.fields.reserve(s.entries.size());
            for (const auto& e : s.entries) {
                auto known = by_raw_name.find(e.key);
                if (known == by_raw_name.end()) {
                    const auto it = common.fields.find(name_key(e.key));
                    known = by_raw_name.emplace(e.key, it == common.fields.end() ? -1 : it->second).first;
                    if (known->second < 0) piece.unknown.emplace_back(piece.records.size(), e.key);
                }
                const int field = known->second;
                if (field < 0) continue;
                const FieldDef& f = common.def.fields[static_cast<size_t>(field)];
                std::span<const std::string> lines = e.lines;
                if (f.preformatted && !lines.empty() && lines[0].empty()) lines = lines.subspan(1);
                rec.fields.emplace_back(field, field_value(lines, f.preformatted, maker, piece.loss, common.path, e.line));
            }
            piece.records.push_back(std::move(rec));
        }
        if (!err.empty()) throw InputError(err);
    } catch (...) {
        piece.failure = std::current_exception();
    }
    if (!piece.failure) piece.failure = cut_failure;
    piece.text = {};
}

std::function<bool(Record&)> open_tagged(const std::string& path, const DbDefinition& def, std::string* error, Warn warn,
                                         Meter meter) {
    auto cutter = std::make_shared<TaggedCutter>(path, def.piece_bytes ? def.piece_bytes : kTaggedPieceBytes,
                                                 record_input_cap(def.record_input_bytes));
    if (!cutter->ok()) {
        *error = path + ": cannot be read";
        return {};
    }
    measure(meter, path);
    auto common = std::make_shared<Common>(Common{path, def, field_map(def), {}, {}, {}, std::move(warn)});
    const unsigned threads = def.threads == 1 ? 0 : def.threads ? def.threads - 1 : std::clamp(std::thread::hardware_concurrency(), 2u, 9u) - 1;
    struct State {
        State(unsigned threads, OrderedWork<TaggedPiece>::Cut cut, OrderedWork<TaggedPiece>::Work read)
            : work(threads, size_t{threads} + 2, std::move(cut), std::move(read)) {}
        OrderedWork<TaggedPiece> work;
        TaggedPiece piece;  // the one being handed out
        size_t at = 0, unknown_at = 0;
    };
    auto st = std::make_shared<State>(threads, [cutter](TaggedPiece& p) { return cutter->cut(p); },
                                      [common](TaggedPiece& p) { read_tagged_piece(*common, p); });
    return [common, st, meter](Record& rec) {
        TaggedPiece& p = st->piece;
        for (;;) {
            while (st->unknown_at < p.unknown.size() && p.unknown[st->unknown_at].first == st->at)
                common->unknown_name(p.unknown[st->unknown_at++].second);
            if (st->at < p.records.size()) {
                rec = std::move(p.records[st->at++]);
                return true;
            }
            if (p.failure) std::rethrow_exception(std::exchange(p.failure, nullptr));
            common->loss.merge(p.loss);
            st->at = st->unknown_at = 0;
            if (!st->work.next(p)) {
                p = TaggedPiece{};
                common->finish();
                return false;
            }
            if (meter) meter->done += p.bytes;
        }
    };
}

// ------------------------------------------------------------------ CSV
// Reads one CSV row (RFC 4180: quoted fields may hold commas, doubled quotes and line
// breaks). Returns false at the end of the input.
// A row of more than `cap` bytes of input is an error: an unclosed quote would otherwise
// read the rest of the file into one value.
bool read_csv_row(std::istream& in, std::vector<std::string>& row, long& line, const std::string& path, char delimiter,
                  size_t cap) {
    row.clear();
    int c = in.get();
    if (c == EOF) return false;
    ++line;
    const long start_line = line;
    std::string cell;
    bool quoted = false, was_quoted = false;
    for (size_t bytes = 1;; c = in.get(), ++bytes) {
        if (bytes > cap)
            throw InputError(path + ":" + std::to_string(start_line) + ": expected " + record_input_limit("a row", cap) +
                             (quoted ? "; is a quote left open?" : ""));
        if (quoted) {
            if (c == EOF) throw InputError(path + ":" + std::to_string(start_line) + ": a quoted CSV value is not closed");
            if (c == '"') {
                if (in.peek() == '"') {
                    in.get();
                    cell.push_back('"');
                } else quoted = false;
            } else {
                if (c == '\n') ++line;
                cell.push_back(static_cast<char>(c));
            }
            continue;
        }
        if (c == '"' && cell.empty() && !was_quoted) {
            quoted = was_quoted = true;
        } else if (c == delimiter) {
            row.push_back(std::move(cell));
            cell.clear();
            was_quoted = false;
        } else if (c == '\n' || c == EOF) {
            if (!cell.empty() && cell.back() == '\r' && !was_quoted) cell.pop_back();
            row.push_back(std::move(cell));
            return true;
        } else if (c == '\r' && in.peek() == '\n') {
            continue;
        } else {
            if (was_quoted)
                throw InputError(path + ":" + std::to_string(line) + ": text after the closing quote of a CSV value");
            cell.push_back(static_cast<char>(c));
        }
    }
}

// The delimiter of a CSV file: the one of ",", ";", tab and "|" that occurs most often
// outside quotes in the header row (",", when none does).
char detect_delimiter(std::istream& in) {
    const std::string candidates = ",;\t|";
    size_t counts[4] = {};
    bool quoted = false;
    for (int c = in.get(); c != EOF; c = in.get()) {
        // A doubled quote flips the state twice and so leaves it unchanged. Line breaks inside
        // quotes do not end the header row.
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == '\n') break;
        else if (!quoted)
            if (const size_t k = candidates.find(static_cast<char>(c)); k != std::string::npos) ++counts[k];
    }
    // Reaching the end of a file that has just one line sets the fail state, in which seekg does
    // nothing; it must be cleared first. The rewind lets the header row be read again as data.
    in.clear();
    in.seekg(0);
    size_t best = 0;
    // Only a higher count replaces the current choice, so ties go to the earlier candidate and no
    // hits at all leave ",". The header a;b;c,d has one comma and two semicolons and gives ";".
    for (size_t k = 1; k < 4; ++k)
        if (counts[k] > counts[best]) best = k;
    return candidates[best];
}

// Opens a CSV file and reads its header row (the byte-order mark dropped).
std::shared_ptr<std::ifstream> open_csv_header(const std::string& path, char& delimiter, std::vector<std::string>& header,
                                               long& line, std::string* error, size_t cap) {
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!*in) {
        *error = path + ": cannot be read";
        return nullptr;
    }
    if (delimiter == 0) delimiter = detect_delimiter(*in);
    try {
        if (!read_csv_row(*in, header, line, path, delimiter, cap)) {
            *error = path + ": the CSV file is empty (it needs a header row)";
            return nullptr;
        }
    } catch (const InputError& e) {
        *error = e.what();
        return nullptr;
    }
    if (!header.empty() && header[0].rfind("\xEF\xBB\xBF", 0) == 0) header[0] = header[0].substr(3);
    return in;
}

// The field of each CSV column: the n-th column of a name fills the n-th field whose
// source (or name) it is, so that two columns of one name fill two fields; -1 for none.
std::vector<int> csv_columns(const std::vector<std::string>& header, const DbDefinition& def) {
    std::map<std::string, std::vector<int>> fields_of;
    for (size_t k = 0; k < def.fields.size(); ++k)
        fields_of[name_key(def.fields[k].source.empty() ? def.fields[k].name : def.fields[k].source)].push_back(static_cast<int>(k));
    std::map<std::string, size_t> used;
    std::vector<int> columns;
    for (const auto& h : header) {
        const std::string key = name_key(h);
        const auto it = fields_of.find(key);
        const size_t n = used[key]++;
        if (it == fields_of.end()) columns.push_back(-1);
        else columns.push_back(it->second[std::min(n, it->second.size() - 1)]);  // more columns than fields: joined into the last
    }
    return columns;
}

// A CSV value's lines: every line break in a quoted value is a paragraph break.
std::vector<std::string> csv_value_lines(const std::string& value) {
    std::vector<std::string> lines;
    for (auto& l : split_newlines(value)) {
        if (!lines.empty()) lines.emplace_back();
        lines.push_back(std::move(l));
    }
    return lines;
}

std::function<bool(Record&)> open_csv(const std::string& path, const DbDefinition& def, std::string* error, Warn warn,
                                      Meter meter) {
    auto line = std::make_shared<long>(0);
    char delimiter = def.csv_delimiter;
    std::vector<std::string> header;
    const size_t cap = record_input_cap(def.record_input_bytes);
    auto in = open_csv_header(path, delimiter, header, *line, error, cap);
    if (!in) return {};
    auto common = std::make_shared<Common>(Common{path, def, field_map(def), {}, {}, {}, std::move(warn)});
    auto columns = std::make_shared<std::vector<int>>(csv_columns(header, def));
    for (size_t k = 0; k < header.size(); ++k)
        if ((*columns)[k] < 0) common->unknown_name(header[k]);
    auto padded = std::make_shared<long>(0);  // short rows padded (lenient)
    measure(meter, path);
    auto rows = std::make_shared<long>(0);
    return [common, in, line, columns, delimiter, padded, meter, rows, cap](Record& rec) {
        std::vector<std::string> row;
        for (;;) {
            const long at = *line + 1;
            if (!read_csv_row(*in, row, *line, common->path, delimiter, cap)) {
                if (*padded && common->warn)
                    common->warn(common->path + ": " + std::to_string(*padded) + (*padded == 1 ? " row has" : " rows have") +
                                 " fewer values than the header has columns; the missing values are left empty");
                *padded = 0;
                common->finish();
                return false;
            }
            if (row.size() == 1 && trim(row[0]).empty()) continue;  // blank line
            if (row.size() != columns->size() && !(row.size() < columns->size() && common->def.lenient))
                throw InputError(common->path + ":" + std::to_string(at) + ": the row has " + std::to_string(row.size()) +
                                 (row.size() == 1 ? " value" : " values") + "; the header names " +
                                 std::to_string(columns->size()) + " columns" +
                                 (row.size() < columns->size() ? " (--lenient leaves the missing ones empty)" : ""));
            if (row.size() < columns->size()) ++*padded;
            if (meter && ++*rows % kMeterEvery == 0)
                if (const auto at_byte = in->tellg(); at_byte >= 0) meter->done = static_cast<uint64_t>(at_byte);
            rec = Record{};
            rec.origin = common->path + ":" + std::to_string(at);
            for (size_t k = 0; k < row.size(); ++k) {
                const int f = (*columns)[k];
                if (f < 0) continue;
                const FieldDef& fd = common->def.fields[static_cast<size_t>(f)];
                rec.fields.emplace_back(f, common->value(fd.preformatted ? split_newlines(row[k]) : csv_value_lines(row[k]),
                                                         fd.preformatted, at));
            }
            return true;
        }
    };
}

// ------------------------------------------------------------------ dictd
long long decode_b64(const std::string& s) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    long long v = 0;
    // Eight digits make 48 bits, so the sum cannot overflow. No valid number is negative, which
    // leaves -1 free to signal an error.
    if (s.empty() || s.size() > 8) return -1;
    for (char c : s) {
        const size_t k = alphabet.find(c);
        if (k == std::string::npos) return -1;
        v = v * 64 + static_cast<long long>(k);
    }
    return v;
}

// One stretch of the dictionary text with all index words that point to it; line is the index line
// where the stretch was first named.
struct DictEntry {
    long long offset, length;
    std::vector<std::string> headwords;
    long line;
};

struct GzCloser {
    void operator()(gzFile f) const { if (f) gzclose(f); }
};

std::function<bool(Record&)> open_dictd(const std::string& path, const DbDefinition& def, std::string* error, Warn warn,
                                        Meter meter) {
    // path names the .index file or the dictionary's base (".dict"/".dict.dz" beside it).
    const DictPaths paths = dict_paths(path);
    const std::string index_path = paths.index, dict_path = paths.dict;
    std::ifstream idx(index_path, std::ios::binary);
    if (!idx) {
        *error = index_path + ": cannot be read";
        return {};
    }
    std::map<std::pair<long long, long long>, size_t> by_place;
    auto entries = std::make_shared<std::vector<DictEntry>>();
    const size_t cap = record_input_cap(def.record_input_bytes);
    std::string line;
    long line_no = 0;
    for (CappedLine got; (got = read_capped_line(idx, line, cap)) != CappedLine::End;) {
        ++line_no;
        if (got == CappedLine::TooLong) {
            *error = index_path + ":" + std::to_string(line_no) + ": expected " + record_input_limit("a line", cap) +
                     " (\"headword<TAB>offset<TAB>length\")";
            return {};
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) {
            *error = index_path + ":" + std::to_string(line_no) + ": expected \"headword<TAB>offset<TAB>length\"";
            return {};
        }
        const std::string head = line.substr(0, t1);
        const size_t t3 = line.find('\t', t2 + 1);
        const long long off = decode_b64(line.substr(t1 + 1, t2 - t1 - 1));
        const long long len = decode_b64(line.substr(t2 + 1, t3 == std::string::npos ? std::string::npos : t3 - t2 - 1));
        if (off < 0 || len < 0) {
            *error = index_path + ":" + std::to_string(line_no) + ": the offset or length is not in the dictd base-64 form";
            return {};
        }
        if (is_dict_header(head)) continue;  // dictionary metadata
        const auto key = std::make_pair(off, len);
        const auto it = by_place.find(key);
        if (it != by_place.end()) {
            (*entries)[it->second].headwords.push_back(head);
        } else {
            by_place[key] = entries->size();
            entries->push_back({off, len, {head}, line_no});
        }
    }
    std::sort(entries->begin(), entries->end(),
              [](const DictEntry& a, const DictEntry& b) { return a.offset != b.offset ? a.offset < b.offset : a.length < b.length; });
    auto gz = std::shared_ptr<gzFile_s>(gzopen(dict_path.c_str(), "rb"), GzCloser{});
    if (!gz) {
        *error = dict_path + ": cannot be read";
        return {};
    }
    auto common = std::make_shared<Common>(Common{index_path, def, field_map(def), {}, {}, {}, std::move(warn)});
    measure(meter, dict_path);
    auto next = std::make_shared<size_t>(0);
    auto pos = std::make_shared<long long>(0);
    return [=](Record& rec) {
        if (*next >= entries->size()) {
            common->finish();
            return false;
        }
        const DictEntry& e = (*entries)[(*next)++];
        const std::string where = index_path + ":" + std::to_string(e.line);
        if (static_cast<unsigned long long>(e.length) > cap)
            throw InputError(where + ": the entry is " + std::to_string(e.length) + " bytes long; expected " +
                             record_input_limit("an entry", cap));
        if (e.offset < *pos) {
            if (gzseek(gz.get(), static_cast<z_off_t>(e.offset), SEEK_SET) < 0) throw InputError(where + ": cannot seek in " + dict_path);
            *pos = e.offset;
        }
        char skip[65536];
        while (*pos < e.offset) {
            const int want = static_cast<int>(std::min<long long>(sizeof skip, e.offset - *pos));
            const int got = gzread(gz.get(), skip, static_cast<unsigned>(want));
            if (got <= 0) throw InputError(where + ": the entry lies beyond the end of " + dict_path);
            *pos += got;
        }
        std::string text(static_cast<size_t>(e.length), '\0');
        const int got = e.length ? gzread(gz.get(), text.data(), static_cast<unsigned>(e.length)) : 0;
        if (got != static_cast<int>(e.length)) throw InputError(where + ": the entry lies beyond the end of " + dict_path);
        *pos += got;
        if (meter && *next % kMeterEvery == 0)
            if (const z_off_t at_byte = gzoffset(gz.get()); at_byte >= 0) meter->done = static_cast<uint64_t>(at_byte);
        rec = Record{};
        rec.origin = where;
        for (const auto& [name, value] : dict_entry_fields(text, e.headwords)) {
            const auto it = common->fields.find(name);
            if (it == common->fields.end()) continue;
            const FieldDef& fd = common->def.fields[static_cast<size_t>(it->second)];
            rec.fields.emplace_back(it->second, common->value(split_newlines(value), fd.preformatted, e.line));
        }
        return true;
    };
}

// ------------------------------------------------------------------ named values
std::function<bool(Record&)> open_named(const std::string& path, const DbDefinition& def, detail::NamedSource source, Warn warn) {
    auto common = std::make_shared<Common>(Common{path, def, field_map(def), {}, {}, {}, std::move(warn)});
    auto named = std::make_shared<detail::NamedRecord>();
    return [common, named, source = std::move(source)](Record& rec) {
        if (!source(*named)) {
            common->finish();
            return false;
        }
        rec = Record{};
        rec.origin = named->origin;
        for (const auto& [name, value] : named->values) {
            const int field = common->field_of(name);
            if (field < 0) continue;
            const FieldDef& f = common->def.fields[static_cast<size_t>(field)];
            // A record without a line (a document of a folder) is named by its origin.
            rec.fields.emplace_back(field, field_value(split_newlines(value), f.preformatted, common->maker, common->loss,
                                                       named->line > 0 ? common->path : named->origin, named->line));
        }
        return true;
    };
}

}  // namespace

std::optional<std::vector<std::string>> csv_header(const std::string& path, char delimiter, std::string* error) {
    std::vector<std::string> header;
    long line = 0;
    if (!open_csv_header(path, delimiter, header, line, error, kRecordInputBytes)) return std::nullopt;
    return header;
}

std::optional<InputFormat> input_format_for(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return InputFormat::Folder;
    auto ends = [&](const std::string& ext) {
        return path.size() >= ext.size() && upper(path.substr(path.size() - ext.size())) == upper(ext);
    };
    if (ends(".csv")) return InputFormat::Csv;
    if (ends(".jsonl") || ends(".ndjson")) return InputFormat::Jsonl;
    if (ends(".index") || ends(".dict") || ends(".dict.dz")) return InputFormat::Dictd;
    return InputFormat::Tagged;
}

std::function<bool(Record&)> open_input(const std::string& path, InputFormat format, const DbDefinition& def,
                                        std::string* error, std::function<void(const std::string&)> warn,
                                        std::shared_ptr<InputMeter> meter) {
    switch (format) {
        case InputFormat::Csv: return open_csv(path, def, error, std::move(warn), std::move(meter));
        case InputFormat::Dictd: return open_dictd(path, def, error, std::move(warn), std::move(meter));
        case InputFormat::Jsonl: {
            auto source = detail::jsonl_source(path, error, std::move(meter), record_input_cap(def.record_input_bytes));
            if (!source) return {};
            return open_named(path, def, std::move(source), std::move(warn));
        }
        case InputFormat::Folder: {
            auto source = detail::folder_source(path, error, warn, std::move(meter), def.output_dir);
            if (!source) return {};
            return open_named(path, def, std::move(source), std::move(warn));
        }
        case InputFormat::Tagged: break;
    }
    return open_tagged(path, def, error, std::move(warn), std::move(meter));
}

// Reads the inputs one after the other as a single stream. Each must be a function that was opened
// successfully, because calling an empty std::function throws.
std::function<bool(Record&)> chain_inputs(std::vector<std::function<bool(Record&)>> inputs) {
    auto list = std::make_shared<std::vector<std::function<bool(Record&)>>>(std::move(inputs));
    auto at = std::make_shared<size_t>(0);
    return [list, at](Record& r) {
        while (*at < list->size()) {
            if ((*list)[*at](r)) return true;
            // Moving on at once means that an input which has ended is not called again. An
            // exception leaves the position unchanged, so the next call goes on with the same
            // input.
            ++*at;
        }
        return false;
    };
}

}  // namespace dkbuild

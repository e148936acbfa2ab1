// Database definition files: stanzas of "Key: value" lines (see DEFINITION.md).
#include <sstream>

#include "dkbuild.h"
#include "internal.h"
#include "stanza.h"

namespace dkbuild {
namespace {

using namespace detail;

// Drops the first line when it is empty, as it is when the text starts below its key: "", "a", "b"
// gives "a\nb". At most one line goes, so a further empty line stays part of the text.
std::string join_lines(const std::vector<std::string>& lines) {
    const size_t first = (!lines.empty() && lines[0].empty()) ? 1 : 0;
    std::string out;
    for (size_t k = first; k < lines.size(); ++k) {
        if (k > first) out += '\n';
        out += lines[k];
    }
    return out;
}

// Takes off one pair of outer quotes and leaves quotes inside as they are. A lone quote mark is
// too short to be a pair and comes back unchanged.
std::string unquote(const std::string& v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

// Each character of seps separates on its own, and empty items are dropped: "a, ,b" split at
// commas gives a and b. For the last item e is v.size(), so start ends one past it and the loop
// stops.
std::vector<std::string> split_list(const std::string& v, const char* seps) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= v.size()) {
        size_t e = v.find_first_of(seps, start);
        if (e == std::string::npos) e = v.size();
        std::string item = trim(v.substr(start, e - start));
        if (!item.empty()) out.push_back(item);
        start = e + 1;
    }
    return out;
}

// A list of field names separated by commas; a name that holds a comma is written in
// double quotes ("Title, Sub"), a quote inside it doubled.
std::vector<std::string> split_names(const std::string& v) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
        std::string item;
        if (i < v.size() && v[i] == '"') {
            for (++i; i < v.size(); ++i) {
                // Two quote marks in a row stand for one and are passed together, so the second
                // does not end the name. The value "5"" disk, old", Title gives two names: 5"
                // disk, old and then Title.
                if (v[i] == '"' && i + 1 < v.size() && v[i + 1] == '"') item.push_back(v[++i]);
                else if (v[i] == '"') break;
                else item.push_back(v[i]);
            }
            const size_t comma = v.find(',', i);
            i = comma == std::string::npos ? v.size() : comma + 1;
        } else {
            size_t e = v.find(',', i);
            if (e == std::string::npos) e = v.size();
            item = trim(v.substr(i, e - i));
            i = e + 1;
        }
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// A field name as split_names reads it back.
std::string quote_name(const std::string& name) {
    if (name.find_first_of(",\"") == std::string::npos) return name;
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    return out + "\"";
}

struct FieldRef {
    std::string name;
    long line;
};

// Works in two steps. The stanza methods fill result_.def but keep field names as FieldRefs; parse
// turns those into positions in def.fields after the last stanza, so an index may name a field
// defined further down. A FieldRef carries its line so that a name found unknown that late is
// still reported where it was used. State is not reset, so one object serves one call of parse.
class DefinitionParser {
public:
    explicit DefinitionParser(std::string origin) : origin_(std::move(origin)) {}
    DefinitionResult parse(const std::string& text);

private:
    std::string at(long line) const { return origin_ + ":" + std::to_string(line) + ": "; }
    bool stanza(const Stanza& s);
    bool database(const Stanza& s);
    bool field(const Stanza& s);
    bool index(const Stanza& s);
    bool format(const Stanza& s);
    bool year_table(const Stanza& s);
    bool error(long line, const std::string& msg) {
        if (result_.error.empty()) result_.error = at(line) + msg;
        return false;
    }
    // The tests run left to right: std::stol is reached only with one to six digits, so it cannot
    // throw. Signs are refused, and leading zeros count towards the six. out is set only on
    // success.
    bool number(const StanzaEntry& e, long lo, long hi, int& out) {
        const std::string v = trim(e.lines[0]);
        if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos || std::stol(v) < lo ||
            std::stol(v) > hi)
            return error(e.line, e.key + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        out = static_cast<int>(std::stol(v));
        return true;
    }
    // Takes the first field whose upper-cased name matches; out is its position in def.fields,
    // counted from 0.
    bool resolve(const FieldRef& ref, int& out) {
        for (size_t k = 0; k < result_.def.fields.size(); ++k)
            if (upper(result_.def.fields[k].name) == upper(ref.name)) {
                out = static_cast<int>(k);
                return true;
            }
        return error(ref.line, "no field is named \"" + ref.name + "\"");
    }

    std::string origin_;
    DefinitionResult result_;
    bool have_database_ = false;
    // References to fields by name, resolved when every field is known.
    struct IndexRefs {
        std::vector<FieldRef> fields;
        std::optional<FieldRef> data_field;
    };
    // index_refs_[k] belongs to def.indexes[k], and format_refs_[k] to def.formats[k]. Both lists
    // of a pair grow together, which parse relies on when it matches them by position.
    std::vector<IndexRefs> index_refs_;
    std::vector<std::vector<std::pair<std::array<int, 2>, FieldRef>>> format_refs_;
    std::optional<FieldRef> year_ref_;
    std::vector<std::string> field_help_;
};

// The Database stanza may stand anywhere in the text, but only once. Command lines add up, while a
// repeated Title or Help replaces the earlier one.
bool DefinitionParser::database(const Stanza& s) {
    if (have_database_) return error(s.line, "a second \"Database:\" stanza");
    have_database_ = true;
    DbDefinition& d = result_.def;
    d.base = trim(s.entries[0].lines[0]);
    d.encoding = Encoding::Auto;
    for (size_t k = 1; k < s.entries.size(); ++k) {
        const StanzaEntry& e = s.entries[k];
        const std::string key = upper(e.key);
        if (key == "TITLE") d.title = trim(e.lines[0]);
        else if (key == "BLOCK-SIZE") {
            if (!number(e, 0, 1022, d.block_size)) return false;
        } else if (key == "COMMAND" || key == "COMMANDS") {
            for (const auto& l : e.lines)
                for (const auto& w : split_list(l, " \t")) d.commands.push_back(w);
        } else if (key == "ENCODING") {
            const auto enc = encoding_named(trim(e.lines[0]));
            if (!enc) return error(e.line, "Encoding must be \"auto\", \"cp437\" or \"utf-8\"");
            d.encoding = *enc;
        } else if (key == "ACCENTS") {
            const std::string v = upper(trim(e.lines[0]));
            if (v == "KEEP") d.word_rule.keep_accents = true;
            else if (v == "REMOVE") d.word_rule.keep_accents = false;
            else return error(e.line, "Accents must be \"remove\" or \"keep\"");
        } else if (key == "HELP") d.help_general = join_lines(e.lines);
        else return error(e.line, "unknown key \"" + e.key + "\" in the Database stanza");
    }
    return true;
}

// The field is added only when every key has been accepted, and its help goes into field_help_ in
// the same step, even when empty, so that field_help_[k] is the help of fields[k].
bool DefinitionParser::field(const Stanza& s) {
    FieldDef f;
    f.name = trim(s.entries[0].lines[0]);
    std::string help;
    for (size_t k = 1; k < s.entries.size(); ++k) {
        const StanzaEntry& e = s.entries[k];
        const std::string key = upper(e.key);
        if (key == "LENGTH") {
            if (!number(e, 0, 32767, f.length)) return false;
        } else if (key == "TYPE") {
            const std::string v = trim(e.lines[0]);
            // Counts bytes, so an accented letter in UTF-8, which takes two or more, is refused,
            // as is an empty value.
            if (v.size() != 1) return error(e.line, "Type must be one character");
            f.type = v[0];
        } else if (key == "SOURCE") f.source = trim(e.lines[0]);
        else if (key == "FULL-NAME") f.full_name = trim(e.lines[0]);
        else if (key == "LAYOUT") {
            const std::string v = upper(trim(e.lines[0]));
            if (v == "PREFORMATTED") f.preformatted = true;
            else if (v == "TEXT") f.preformatted = false;
            else return error(e.line, "Layout must be \"text\" or \"preformatted\"");
        } else if (key == "HELP") help = join_lines(e.lines);
        else return error(e.line, "unknown key \"" + e.key + "\" in a Field stanza");
    }
    result_.def.fields.push_back(f);
    field_help_.push_back(help);
    return true;
}

// Fields and Stop-Words may be repeated or run over several lines, and their items add up.
bool DefinitionParser::index(const Stanza& s) {
    IndexDef ix;
    IndexRefs refs;
    ix.name = trim(s.entries[0].lines[0]);
    bool type_given = false;
    for (size_t k = 1; k < s.entries.size(); ++k) {
        const StanzaEntry& e = s.entries[k];
        const std::string key = upper(e.key);
        if (key == "TYPE") {
            const std::string v = trim(e.lines[0]);
            if (v.size() != 1) return error(e.line, "Type must be one character");
            ix.type = v[0];
            type_given = true;
        } else if (key == "FIELDS" || key == "FIELD") {
            for (const auto& l : e.lines)
                for (const auto& n : split_names(l)) refs.fields.push_back({n, e.line});
        } else if (key == "TERMS") {
            const std::string v = upper(trim(e.lines[0]));
            if (v == "WORDS") ix.mode = TermMode::Words;
            else if (v == "WHOLE") ix.mode = TermMode::Whole;
            else if (v == "NUMBER") ix.mode = TermMode::Number;
            else if (v == "YEARS") ix.mode = TermMode::Years;
            else return error(e.line, "Terms must be words, whole, number or years");
        } else if (key == "SPLIT") {
            // Trimmed first, then unquoted: the quotes let a separator keep its own blanks, so ";
            // " stays two characters long.
            ix.split = unquote(trim(e.lines[0]));
        } else if (key == "STOP-WORDS") {
            for (const auto& l : e.lines)
                for (const auto& w : split_list(l, " \t,")) ix.stop_words.insert(upper(w));
        } else if (key == "DATA-FIELD") {
            const std::string v = trim(e.lines[0]);
            if (upper(v) == "NONE") ix.data_field = -1;
            else refs.data_field = FieldRef{unquote(v), e.line};  // "none" in quotes: a field of that name
        } else return error(e.line, "unknown key \"" + e.key + "\" in an Index stanza");
    }
    if (refs.fields.empty()) return error(s.line, "index \"" + ix.name + "\" needs a \"Fields:\" line");
    // Decided after the loop, since Terms may stand below other keys. An index of years without a
    // Type line gets '1', one of words gets '3'; a Type that was given is kept whatever the mode.
    if (!type_given) ix.type = (ix.mode == TermMode::Number || ix.mode == TermMode::Years) ? '1' : '3';
    result_.def.indexes.push_back(ix);
    index_refs_.push_back(refs);
    return true;
}

bool DefinitionParser::format(const Stanza& s) {
    FormatDef fm;
    fm.heading = unquote(s.entries[0].lines[0]);
    std::vector<std::pair<std::array<int, 2>, FieldRef>> refs;
    for (size_t k = 1; k < s.entries.size(); ++k) {
        const StanzaEntry& e = s.entries[k];
        if (upper(e.key) != "SHOW") return error(e.line, "unknown key \"" + e.key + "\" in a Format stanza");
        // The two numbers are read first and the rest of the line is the name, so blanks and
        // commas in it need no quotes: 0 20 Title, Sub gives column 0, width 20 and the name
        // Title, Sub.
        std::istringstream in(e.lines[0]);
        long col = -1, width = -1;
        std::string name;
        in >> col >> width;
        std::getline(in, name);
        name = trim(name);
        if (!in.eof() && in.fail()) name.clear();
        // Also catches text where a number belongs: a failed read leaves width below 1, either at
        // its starting -1 or at the 0 that a failed >> stores.
        if (col < 0 || col > 77 || width < 1 || width > 78 || name.empty())
            return error(e.line, "Show needs a column (0-77), a width (1-78) and a field name");
        refs.push_back({{static_cast<int>(col), static_cast<int>(width)}, {name, e.line}});
    }
    result_.def.formats.push_back(fm);
    format_refs_.push_back(refs);
    return true;
}

bool DefinitionParser::year_table(const Stanza& s) {
    if (year_ref_) return error(s.line, "a second \"Year-Table:\" stanza");
    if (s.entries.size() > 1) return error(s.entries[1].line, "a Year-Table stanza holds only its field name");
    year_ref_ = FieldRef{trim(s.entries[0].lines[0]), s.line};
    return true;
}

// Only the first key decides the kind, so a Field key further down in an Index stanza is read by
// index and does not begin a field. s must hold at least one entry.
bool DefinitionParser::stanza(const Stanza& s) {
    const std::string kind = upper(s.entries[0].key);
    if (kind == "DATABASE") return database(s);
    if (kind == "FIELD") return field(s);
    if (kind == "INDEX") return index(s);
    if (kind == "FORMAT") return format(s);
    if (kind == "YEAR-TABLE") return year_table(s);
    return error(s.line, "a stanza begins with Database, Field, Index, Format or Year-Table, not \"" + s.entries[0].key + "\"");
}

DefinitionResult DefinitionParser::parse(const std::string& text) {
    size_t pos = 0;
    // Hands the reader one line per call, without its line feed. Since pos moves past the line
    // feed, a text that ends in one gives no extra empty line, and a last line without one is
    // still delivered.
    StanzaReader reader(
        [&](std::string& line) {
            if (pos >= text.size()) return false;
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) nl = text.size();
            line = text.substr(pos, nl - pos);
            pos = nl + 1;
            return true;
        },
        origin_, true);
    Stanza s;
    std::string err;
    while (reader.next(s, &err))
        if (!stanza(s)) return result_;
    // The loop also ends when the reader itself fails; err tells that from the end of the text.
    if (!err.empty()) {
        result_.error = err;
        return result_;
    }
    if (!have_database_) {
        result_.error = origin_ + ": the definition needs a \"Database:\" stanza";
        return result_;
    }
    DbDefinition& d = result_.def;
    for (size_t k = 0; k < d.indexes.size(); ++k) {
        for (const auto& r : index_refs_[k].fields) {
            int f = 0;
            if (!resolve(r, f)) return result_;
            d.indexes[k].fields.push_back(f);
        }
        if (index_refs_[k].data_field) {
            int f = 0;
            if (!resolve(*index_refs_[k].data_field, f)) return result_;
            d.indexes[k].data_field = f;
        }
    }
    for (size_t k = 0; k < d.formats.size(); ++k)
        for (const auto& [cw, ref] : format_refs_[k]) {
            int f = 0;
            if (!resolve(ref, f)) return result_;
            // Formats count fields from 1, unlike the indexes: the third field is 2 in an index
            // and 3 here. format_definition takes the one off again.
            d.formats[k].triples.push_back({f + 1, cw[0], cw[1]});
        }
    if (year_ref_) {
        int f = 0;
        if (!resolve(*year_ref_, f)) return result_;
        d.year_table = YearTableDef{f};
    }
    // Cuts only the empty texts at the end, so the others still match their fields by position:
    // "a", "", "b", "" gives last_help 3, and the empty second one stays.
    size_t last_help = 0;
    for (size_t k = 0; k < field_help_.size(); ++k)
        if (!trim(field_help_[k]).empty()) last_help = k + 1;
    d.help_fields.assign(field_help_.begin(), field_help_.begin() + static_cast<long>(last_help));
    if (std::string e = validate_definition(d); !e.empty()) {
        result_.error = origin_ + ": " + e;
        return result_;
    }
    // The early returns above hand back a def that may be partly filled, so a caller has to look
    // at ok before using it.
    result_.ok = true;
    return result_;
}

// Each line is indented by one blank, and a blank line becomes a dot, because format_definition
// puts an empty line between stanzas: "a\n\nb" gives the lines " a", " ." and " b". Empty text
// writes nothing, not even the key.
void put_multiline(std::string& out, const std::string& key, const std::string& text) {
    if (text.empty()) return;
    out += key + ":\n";
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string l = text.substr(start, nl - start);
        out += trim(l).empty() ? " .\n" : " " + l + "\n";
        start = nl + 1;
    }
}

}  // namespace

DefinitionResult parse_definition(const std::string& text, const std::string& origin) {
    return DefinitionParser(origin).parse(text);
}

DefinitionResult read_definition_file(const std::string& path) {
    const auto text = read_whole_file(path);
    if (!text) {
        DefinitionResult r;
        r.error = path + ": cannot be read";
        return r;
    }
    return parse_definition(*text, path);
}

// Writes a definition as text for parse_definition. Field numbers are turned back into names
// without a range check, so those in d must be valid, as they are in a result of parse_definition
// with ok set.
std::string format_definition(const DbDefinition& d) {
    std::string out = "Database: " + d.base + "\nTitle: " + d.title + "\n";
    if (d.block_size) out += "Block-Size: " + std::to_string(d.block_size) + "\n";
    if (d.encoding != Encoding::Auto) out += std::string("Encoding: ") + encoding_name(d.encoding) + "\n";
    if (d.word_rule.keep_accents) out += "Accents: keep\n";
    for (const auto& c : d.commands) out += "Command: " + c + "\n";
    put_multiline(out, "Help", d.help_general);
    for (size_t k = 0; k < d.fields.size(); ++k) {
        const FieldDef& f = d.fields[k];
        out += "\nField: " + f.name + "\n";
        if (f.length) out += "Length: " + std::to_string(f.length) + "\n";
        out += std::string("Type: ") + f.type + "\n";
        if (!f.source.empty()) out += "Source: " + f.source + "\n";
        if (!f.full_name.empty()) out += "Full-Name: " + f.full_name + "\n";
        if (f.preformatted) out += "Layout: preformatted\n";
        if (k < d.help_fields.size()) put_multiline(out, "Help", d.help_fields[k]);
    }
    // Indexed by the numeric value of TermMode, so the order here must be that of the enum, and a
    // new mode needs its word added.
    static const char* modes[] = {"words", "whole", "number", "years"};
    for (const IndexDef& ix : d.indexes) {
        out += "\nIndex: " + ix.name + "\nType: " + std::string(1, ix.type) + "\nFields: ";
        for (size_t k = 0; k < ix.fields.size(); ++k) out += (k ? ", " : "") + quote_name(d.fields[static_cast<size_t>(ix.fields[k])].name);
        out += std::string("\nTerms: ") + modes[static_cast<int>(ix.mode)] + "\n";
        if (!ix.split.empty()) out += "Split: \"" + ix.split + "\"\n";
        // Three cases: -1 is an explicit none, 0 or more is a field, and any other negative value
        // writes no line.
        if (ix.data_field == -1) out += "Data-Field: none\n";
        else if (ix.data_field >= 0) {
            const std::string& name = d.fields[static_cast<size_t>(ix.data_field)].name;
            // A field really called none gets quotes, or index would read the line back as no data
            // field.
            out += "Data-Field: " + (upper(name) == "NONE" ? "\"" + name + "\"" : name) + "\n";
        }
        if (!ix.stop_words.empty()) {
            out += "Stop-Words:";
            // The width of "Stop-Words:". If THE comes first, it is tested as 11 + 3 and moves col
            // to 15. A word that would end past 72 starts a new line, where the blank put before
            // each word also serves as the indent.
            size_t col = 11;
            for (const auto& w : ix.stop_words) {
                if (col + w.size() > 72) {
                    out += "\n";
                    col = 0;
                }
                out += " " + w;
                col += w.size() + 1;
            }
            out += "\n";
        }
    }
    for (const FormatDef& fm : d.formats) {
        out += "\nFormat: \"" + fm.heading + "\"\n";
        // A triple is field, column, width. The name goes last and bare, since format takes the
        // rest of the line as the name.
        for (const auto& t : fm.triples)
            out += "Show: " + std::to_string(t[1]) + " " + std::to_string(t[2]) + " " + d.fields[static_cast<size_t>(t[0] - 1)].name + "\n";
    }
    if (d.year_table) out += "\nYear-Table: " + d.fields[static_cast<size_t>(d.year_table->field)].name + "\n";
    return out;
}

}  // namespace dkbuild

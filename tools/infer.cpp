// A definition for an undescribed tagged-text or CSV file, from the names and values it holds.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "dkbuild.h"
#include "internal.h"
#include "dictentry.h"
#include "named_input.h"
#include "platform/unicode_text.h"
#include "stanza.h"

namespace dkbuild {
namespace {

using namespace detail;

struct FieldStats {
    std::string source;     // the input's name, cleaned (clean_name)
    std::string full_name;  // the source, numbered where the input has the name twice
    std::string name;       // the field name: at most kShownName characters, unique
    size_t max_len = 0, values = 0, numbers = 0, with_years = 0;
    size_t spans = 0;                  // values holding a span of years or several years
    size_t dates = 0;                  // ISO dates: "2020-05-17", "2020-05-17T10:00:00Z"
    int first_year = 9999, last_year = 0;
    bool multiline = false;
};

// The first code points of s that take at most max characters and cells in either text
// form of a database: as code page 437, and as UTF-8 (characters, and display cells).
std::string cut_fitting(const std::string& s, size_t max) {
    std::string out;
    size_t i = 0, characters = 0;
    while (i < s.size() && characters < max) {
        size_t j = i + 1;
        while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
        const std::string longer = out + s.substr(i, j - i);
        if (utf8_to_cp437(longer).size() > max ||
            plat::display_width(longer, plat::TextForm::Utf8) > static_cast<int>(max))
            break;
        out = longer;
        ++characters;
        i = j;
    }
    return out;
}

// The same without the blanks it would end with.
std::string cut_name(const std::string& s, size_t max) {
    std::string out = cut_fitting(s, max);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// An index name from a field's: in capitals, at most 14 characters (never a character cut
// in its bytes).
std::string index_name(const std::string& field) { return cut_fitting(upper(field), 14); }

// Field names are cut shorter than the 12 characters that the output layout and the full
// record display show, so that a blank always stands between a name and its value.
constexpr size_t kShownName = 11;
constexpr size_t kMaxFullName = 200;  // as the definition allows
constexpr size_t kMaxYearRecords = 32767;  // the limits of a year table
constexpr int kMaxYearSpan = 492;

// A field name for an input name: "~" (which ends text in the configuration) as "-", cut
// to kShownName characters, and different from every name in `taken` (as capitals): a
// digit replaces the end of a name that is taken ("publicatio2").
std::string field_name(const std::string& source, std::set<std::string>& taken, size_t number) {
    std::string base = source;
    for (char& c : base)
        if (c == '~') c = '-';
    if (base.empty()) base = "Field " + std::to_string(number + 1);
    std::string name = cut_name(base, kShownName);
    for (int k = 2; name.empty() || taken.count(upper(name)); ++k) {
        const std::string suffix = std::to_string(k);
        name = cut_name(base, kShownName - suffix.size()) + suffix;
    }
    taken.insert(upper(name));
    return name;
}

// "2020-05-17", "2020-05", "2020-05-17T10:00:00Z", "2020-05-17 10:00".
bool is_iso_date(const std::string& v) {
    auto digits = [&](size_t at, size_t n) {
        if (v.size() < at + n) return false;
        for (size_t k = at; k < at + n; ++k)
            if (v[k] < '0' || v[k] > '9') return false;
        return true;
    };
    if (!digits(0, 4) || v.size() < 7 || v[4] != '-' || !digits(5, 2)) return false;
    if (v.size() == 7) return true;
    if (v[7] != '-' || !digits(8, 2)) return false;
    return v.size() == 10 || ((v[10] == 'T' || v[10] == ' ') && digits(11, 2) && v.size() > 13 && v[13] == ':');
}

// The definition a dictd dictionary's importer always fits: the headword alone indexed
// whole, the headword and the text by words; the short translations, the sense labels and
// the categories indexed whole where the first entries show the dictionary has them (an
// index without terms is one the program warns about at start).
DbDefinition dictd_definition(const std::string& path) {
    DbDefinition d;
    for (const char* n : {"Headword", "Pronunciation", "Grammar", "Labels", "Synonyms", "Senses", "Text", "Categories",
                          "XRefs", "Date"})
        d.fields.push_back({n, 0, 'A', "", false});
    d.fields.push_back({"Year", 0, 'N', "", false});
    constexpr int kHeadword = 0, kLabels = 3, kSynonyms = 4, kSenses = 5, kText = 6, kCategories = 7;
    IndexDef head;
    head.name = "HEADWORD";
    head.fields = {kHeadword, kSynonyms};
    head.mode = TermMode::Whole;
    head.split = ";";
    head.data_field = kHeadword;
    IndexDef words;
    words.name = "WORDS";
    words.fields = {kHeadword, kText};
    words.mode = TermMode::Words;
    words.data_field = kText;
    IndexDef senses;
    senses.name = "SENSE";
    senses.fields = {kSenses};
    senses.mode = TermMode::Whole;
    senses.split = ";";
    IndexDef labels;
    labels.name = "LABEL";
    labels.fields = {kLabels};
    labels.mode = TermMode::Whole;
    labels.split = ";";
    IndexDef categories;
    categories.name = "CATEGORY";
    categories.fields = {kCategories};
    categories.mode = TermMode::Whole;
    categories.split = ",";
    d.indexes = {head, words};
    std::set<int> seen;
    constexpr int kSample = 500;
    std::string err;
    if (auto in = open_input(path, InputFormat::Dictd, d, &err)) {
        try {
            Record rec;
            for (int n = 0; n < kSample && in(rec); ++n)
                for (const auto& [f, v] : rec.fields)
                    if (!trim(v).empty()) seen.insert(f);
        } catch (const InputError&) {
            // The build reports it, naming the entry.
        }
    }
    for (const IndexDef& ix : {senses, labels, categories})
        if (seen.count(ix.fields.front())) d.indexes.push_back(ix);
    d.formats.push_back({"HEADWORD                 TEXT", {{{kHeadword + 1, 0, 24}, {kText + 1, 25, 53}}}});
    d.formats.push_back({"HEADWORD                 SENSES", {{{kHeadword + 1, 0, 24}, {kSenses + 1, 25, 53}}}});
    d.formats.push_back({"HEADWORD                           CATEGORIES", {{{kHeadword + 1, 0, 34}, {kCategories + 1, 35, 43}}}});
    return d;
}

// Base name and title from the input file's name. A dictionary's name drops its leading
// parts while it is too long, so that the dictionaries of one family get names of their
// own ("freedict-deu-eng" -> DEUENG, not FREEDICT).
void name_database(DbDefinition& d, const std::string& path, bool keep_last_parts = false) {
    d.encoding = Encoding::Auto;  // as a definition file without "Encoding:"
    std::error_code ec;
    const std::filesystem::path input(path);
    std::string stem =
        (std::filesystem::is_directory(input, ec) ? std::filesystem::canonical(input, ec).filename() : input.stem()).string();
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".dict") == 0) stem.resize(stem.size() - 5);
    std::vector<std::string> parts(1);
    for (char c : upper(stem)) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) parts.back().push_back(c);
        else if (!parts.back().empty()) parts.emplace_back();
    }
    std::string base;
    for (const auto& p : parts) base += p;
    for (size_t first = 1; keep_last_parts && base.size() > 8 && first < parts.size() && !parts.back().empty(); ++first) {
        std::string rest;
        for (size_t k = first; k < parts.size(); ++k) rest += parts[k];
        base = rest;
    }
    if (base.empty()) base = "DB";
    if (base.size() > 8) base.resize(8);
    d.base = base;
    d.title = clean_name(stem);
    for (char& c : d.title)
        if (c == '~') c = '-';
    d.title = cut_name(d.title, 79);
    if (d.title.empty()) d.title = base;
}

}  // namespace

DefinitionResult infer_definition(const std::string& path, InputFormat format, char csv_delimiter, bool lenient) {
    DefinitionResult r;
    if (format == InputFormat::Dictd) {
        r.def = dictd_definition(path);
        name_database(r.def, path, true);
        // The dictionary's own short name, where it gives one.
        if (std::string title = clean_name(detail::dict_title(path)); !title.empty()) {
            for (char& c : title)
                if (c == '~') c = '-';
            r.def.title = cut_name(title, 79);
        }
        r.ok = true;
        return r;
    }
    if (format == InputFormat::Folder) {
        r.def = folder_definition();
        name_database(r.def, path);
        r.ok = true;
        return r;
    }
    std::vector<FieldStats> stats;
    std::map<std::string, size_t> by_key;  // the first field of each input name
    std::map<std::string, int> seen;       // how many fields each input name has
    std::set<std::string> taken;
    // A new field for an input name; a name seen before gets a field of its own, whose
    // full name carries its number ("Notes", "Notes 2").
    auto add_field = [&](const std::string& raw_name) {
        const std::string key = name_key(raw_name);
        FieldStats s;
        s.source = clean_name(raw_name);
        const int n = ++seen[key];
        s.full_name = n == 1 ? s.source : s.source + " " + std::to_string(n);
        s.name = field_name(s.full_name, taken, stats.size());
        by_key.emplace(key, stats.size());
        stats.push_back(s);
        return stats.size() - 1;
    };
    auto field_of = [&](const std::string& raw_name) -> FieldStats* {
        const std::string key = name_key(raw_name);
        if (key.empty()) return nullptr;
        auto it = by_key.find(key);
        return &stats[it == by_key.end() ? add_field(raw_name) : it->second];
    };
    auto note = [&](FieldStats* s, const std::string& value) {
        if (!s || trim(value).empty()) return;
        ++s->values;
        s->max_len = std::max(s->max_len, value.size());
        const auto num = canonical_number(value);
        if (num && trim(value).find_first_not_of("0123456789.-+") == std::string::npos && num->size() <= 20) ++s->numbers;
        if (is_iso_date(trim(value))) ++s->dates;
        if (const auto years = find_years(value); !years.empty()) {
            ++s->with_years;
            if (years.size() > 1 || years[0].first != years[0].second) ++s->spans;
            for (const auto& [a, b] : years) {
                s->first_year = std::min(s->first_year, a);
                s->last_year = std::max(s->last_year, b);
            }
        }
        if (value.find('\n') != std::string::npos) s->multiline = true;
    };
    if (format == InputFormat::Csv) {
        // Read through the CSV importer with a definition of the header's columns: every
        // column a field of its own, also where two columns have one name.
        std::string err;
        const auto header = csv_header(path, csv_delimiter, &err);
        if (!header) {
            r.error = err;
            return r;
        }
        DbDefinition probe;
        probe.base = "PROBE";
        probe.csv_delimiter = csv_delimiter;
        probe.lenient = lenient;
        std::vector<long> column_field;  // the stats of each column, -1 for a column without a name
        for (size_t k = 0; k < header->size(); ++k) {
            probe.fields.push_back({"C" + std::to_string(k), 0, 'A', (*header)[k], false});
            column_field.push_back(name_key((*header)[k]).empty() ? -1 : static_cast<long>(add_field((*header)[k])));
        }
        auto input = open_input(path, InputFormat::Csv, probe, &err);
        if (!input) {
            r.error = err;
            return r;
        }
        try {
            Record rec;
            while (input(rec))
                for (const auto& [f, v] : rec.fields) {
                    std::string value = v;
                    for (char& c : value)
                        if (c == '\0' || c == '\xFF') c = '\n';
                    const long col = column_field[static_cast<size_t>(f)];
                    note(col < 0 ? nullptr : &stats[static_cast<size_t>(col)], value);
                }
        } catch (const InputError& e) {
            r.error = e.what();
            return r;
        }
    } else if (format == InputFormat::Jsonl) {
        std::string err;
        auto source = detail::jsonl_source(path, &err);
        if (!source) {
            r.error = err;
            return r;
        }
        try {
            detail::NamedRecord rec;
            while (source(rec))
                for (const auto& [name, value] : rec.values) note(field_of(name), value);
        } catch (const InputError& e) {
            r.error = e.what();
            return r;
        }
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            r.error = path + ": cannot be read";
            return r;
        }
        // A line over the cap is handed on cut there, for the reader to refuse its stanza.
        StanzaReader reader([&](std::string& line) { return read_capped_line(in, line, kRecordInputBytes) != CappedLine::End; },
                            path, false);
        Stanza s;
        std::string err;
        while (reader.next(s, &err))
            for (const auto& e : s.entries) {
                std::string v;
                for (const auto& l : e.lines) v += (v.empty() ? "" : "\n") + l;
                note(field_of(e.key), v);
            }
        if (!err.empty()) {
            r.error = err;
            return r;
        }
    }
    if (stats.empty()) {
        r.error = path + ": no fields found";
        return r;
    }
    if (stats.size() > 512) stats.resize(512);
    DbDefinition& d = r.def;
    name_database(d, path);
    std::vector<int> text_fields;
    for (size_t k = 0; k < stats.size(); ++k) {
        const FieldStats& s = stats[k];
        const bool numeric = s.values > 0 && s.numbers == s.values;
        // The source and the full name are written only where they differ from the name.
        const std::string source = name_key(s.name) == name_key(s.source) ? "" : s.source;
        const std::string full = s.full_name == s.name ? "" : cut_name(s.full_name, kMaxFullName);
        d.fields.push_back({s.name, static_cast<int>(std::min<size_t>(s.max_len, 32767)), numeric ? 'N' : 'A', source, false, full});
        if (!numeric) text_fields.push_back(static_cast<int>(k));
    }
    if (!text_fields.empty()) {
        IndexDef words;
        words.name = "ALL WORDS";
        words.fields = text_fields;
        words.mode = TermMode::Words;
        words.data_field = -1;
        d.indexes.push_back(words);
        IndexDef first;
        first.name = index_name(stats[static_cast<size_t>(text_fields[0])].name);
        first.fields = {text_fields[0]};
        first.mode = TermMode::Whole;
        if (first.name != words.name) d.indexes.push_back(first);
    }
    for (size_t k = 0; k < stats.size() && d.indexes.size() < 512; ++k) {
        // A field of years and spans of years ("1990-1995", "1999 and 2003") or of ISO
        // dates: every year is a term of a numeric index.
        const bool dates = stats[k].values > 0 && stats[k].dates == stats[k].values;
        if (const bool years = dates || (stats[k].spans > 0 && stats[k].with_years == stats[k].values); d.fields[k].type == 'N' || years) {
            IndexDef num;
            num.name = index_name(stats[k].name);
            num.type = '1';
            num.fields = {static_cast<int>(k)};
            num.mode = years ? TermMode::Years : TermMode::Number;
            if (std::none_of(d.indexes.begin(), d.indexes.end(), [&](const IndexDef& x) { return x.name == num.name; }))
                d.indexes.push_back(num);
        }
    }
    if (d.indexes.empty()) {
        r.error = path + ": no field holds values to index";
        return r;
    }
    // A year table from the first field whose every value holds years and some a span of
    // years (from single years a table would answer no range); within its limits.
    for (size_t k = 0; k < stats.size(); ++k) {
        const FieldStats& s = stats[k];
        if (s.spans > 0 && s.with_years == s.values && s.values <= kMaxYearRecords &&
            s.last_year - s.first_year < kMaxYearSpan && d.indexes.size() < 512) {
            d.year_table = YearTableDef{static_cast<int>(k)};
            break;
        }
    }
    // One browse format: the first fields side by side.
    FormatDef fm;
    const size_t shown = std::min<size_t>(stats.size(), 3);
    const int width = 78 / static_cast<int>(shown);
    for (size_t k = 0; k < shown; ++k) {
        const std::string h = cut_name(upper(stats[k].name), static_cast<size_t>(width) - 1);
        // Padded to the column in either form (a double-width character takes two cells).
        const size_t cells = std::max<size_t>(utf8_to_cp437(h).size(), static_cast<size_t>(plat::display_width(h, plat::TextForm::Utf8)));
        fm.heading += h + std::string(static_cast<size_t>(width) - std::min<size_t>(cells, static_cast<size_t>(width)), ' ');
        fm.triples.push_back({static_cast<int>(k) + 1, static_cast<int>(k) * width, width - 1});
    }
    while (!fm.heading.empty() && fm.heading.back() == ' ') fm.heading.pop_back();
    d.formats.push_back(fm);
    if (std::string e = validate_definition(d); !e.empty()) {
        r.error = path + ": " + e;
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace dkbuild

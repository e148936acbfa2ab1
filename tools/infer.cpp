// A definition for an undescribed tagged-text or CSV file, from the names and values it holds.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "dkbuild.h"
#include "internal.h"
#include "stanza.h"

namespace dkbuild {
namespace {

using namespace detail;

struct FieldStats {
    std::string name;
    size_t max_len = 0, values = 0, numbers = 0, with_years = 0;
    bool multiline = false;
};

std::string index_name(const std::string& field) {
    std::string n = upper(field);
    for (char& c : n)
        if (c == '~') c = '-';
    if (n.size() > 14) n.resize(14);
    return n;
}

}  // namespace

DefinitionResult infer_definition(const std::string& path, InputFormat format) {
    DefinitionResult r;
    std::vector<FieldStats> stats;
    std::map<std::string, size_t> by_name;
    auto note = [&](const std::string& raw_name, const std::string& value) {
        std::string name = trim(raw_name);
        for (char& c : name)
            if (c == '~' || static_cast<unsigned char>(c) < 0x20) c = ' ';
        name = trim(name);
        if (name.empty()) return;
        if (name.size() > 14) name.resize(14);
        auto it = by_name.find(upper(name));
        if (it == by_name.end()) {
            it = by_name.emplace(upper(name), stats.size()).first;
            stats.push_back({name});
        }
        FieldStats& s = stats[it->second];
        if (trim(value).empty()) return;
        ++s.values;
        s.max_len = std::max(s.max_len, value.size());
        const auto num = canonical_number(value);
        if (num && trim(value).find_first_not_of("0123456789.-+") == std::string::npos && num->size() <= 20) ++s.numbers;
        if (!find_years(value).empty()) ++s.with_years;
        if (value.find('\n') != std::string::npos) s.multiline = true;
    };
    if (format == InputFormat::Csv) {
        // Read through the CSV importer with a definition of the header's columns.
        std::ifstream in(path, std::ios::binary);
        std::string header_line;
        if (!in || !std::getline(in, header_line)) {
            r.error = path + ": cannot be read or is empty";
            return r;
        }
        DbDefinition probe;
        probe.base = "PROBE";
        // Parse the header with the importer's quoting rules: a one-row file.
        {
            std::string h = header_line;
            if (h.rfind("\xEF\xBB\xBF", 0) == 0) h = h.substr(3);
            std::vector<std::string> cols;
            std::string cell;
            bool q = false;
            for (size_t i = 0; i < h.size(); ++i) {
                const char c = h[i];
                if (q) {
                    if (c == '"' && i + 1 < h.size() && h[i + 1] == '"') cell.push_back('"'), ++i;
                    else if (c == '"') q = false;
                    else cell.push_back(c);
                } else if (c == '"') q = true;
                else if (c == ',') cols.push_back(cell), cell.clear();
                else if (c != '\r') cell.push_back(c);
            }
            cols.push_back(cell);
            for (const auto& c : cols) probe.fields.push_back({trim(c), 0, 'A', trim(c), false});
        }
        for (const auto& f : probe.fields) note(f.name, "");
        std::string err;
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
                    note(probe.fields[static_cast<size_t>(f)].name, value);
                }
        } catch (const InputError& e) {
            r.error = e.what();
            return r;
        }
    } else if (format == InputFormat::Tagged) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            r.error = path + ": cannot be read";
            return r;
        }
        StanzaReader reader([&](std::string& line) { return static_cast<bool>(std::getline(in, line)); }, path, false);
        Stanza s;
        std::string err;
        while (reader.next(s, &err))
            for (const auto& e : s.entries) {
                std::string v;
                for (const auto& l : e.lines) v += (v.empty() ? "" : "\n") + l;
                note(e.key, v);
            }
        if (!err.empty()) {
            r.error = err;
            return r;
        }
    } else {
        r.error = path + ": a dictionary needs a definition file (see data/sample/FOLDOC.def)";
        return r;
    }
    if (stats.empty()) {
        r.error = path + ": no fields found";
        return r;
    }
    if (stats.size() > 512) stats.resize(512);
    DbDefinition& d = r.def;
    std::string stem = std::filesystem::path(path).stem().string();
    std::string base;
    for (char c : upper(stem))
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) base.push_back(c);
    if (base.empty()) base = "DB";
    if (base.size() > 8) base.resize(8);
    d.base = base;
    d.title = stem.substr(0, 79);
    for (char& c : d.title)
        if (c == '~' || static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (trim(d.title).empty()) d.title = base;
    std::vector<int> text_fields;
    for (size_t k = 0; k < stats.size(); ++k) {
        const FieldStats& s = stats[k];
        const bool numeric = s.values > 0 && s.numbers == s.values;
        d.fields.push_back({s.name, static_cast<int>(std::min<size_t>(s.max_len, 32767)), numeric ? 'N' : 'A', "", false});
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
    for (size_t k = 0; k < stats.size() && d.indexes.size() < 512; ++k)
        if (d.fields[k].type == 'N') {
            IndexDef num;
            num.name = index_name(stats[k].name);
            num.type = '1';
            num.fields = {static_cast<int>(k)};
            num.mode = TermMode::Number;
            if (std::none_of(d.indexes.begin(), d.indexes.end(), [&](const IndexDef& x) { return x.name == num.name; }))
                d.indexes.push_back(num);
        }
    if (d.indexes.empty()) {
        r.error = path + ": no field holds values to index";
        return r;
    }
    // One browse format: the first fields side by side.
    FormatDef fm;
    const size_t shown = std::min<size_t>(stats.size(), 3);
    const int width = 78 / static_cast<int>(shown);
    for (size_t k = 0; k < shown; ++k) {
        std::string h = upper(stats[k].name);
        h.resize(static_cast<size_t>(width), ' ');
        fm.heading += h;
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

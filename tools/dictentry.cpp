// dictd entries: headword, pronunciation, grammar, labels, senses and text apart.
#include "dictentry.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include <zlib.h>

#include "internal.h"

namespace dkbuild::detail {
namespace {

constexpr size_t kShortSense = 23;  // a sense this short is also a whole term
constexpr size_t kShortLabel = 20;
constexpr size_t kShortHeadLine = 30;  // an indented pronunciation or grammar line of a glossary

bool blank(const std::string& l) { return trim_view(l).empty(); }
bool indented(const std::string& l) { return !l.empty() && (l[0] == ' ' || l[0] == '\t'); }

std::vector<std::string> split_on(const std::string& s, const std::string& sep) {
    std::vector<std::string> v;
    size_t from = 0;
    for (;;) {
        const size_t p = s.find(sep, from);
        v.push_back(trim(s.substr(from, p == std::string::npos ? std::string::npos : p - from)));
        if (p == std::string::npos) return v;
        from = p + sep.size();
    }
}

void add_unique(std::vector<std::string>& v, const std::string& s) {
    if (!s.empty() && std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

std::string joined(const std::vector<std::string>& v, const char* sep) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : sep) + s;
    return out;
}

struct HeadLine {
    std::string head, pronunciation, grammar, rest;  // rest: the line's text after them
    bool translating = false;                         // the "/pron/ <grammar>" form
    bool english = false;                             // the backslash form: \Ab"di*ca*tive\, a.
};

// What follows the pronunciation in parentheses, "(AA /ˈɑː/)", "([+ gen])": its length
// (from the blank before it), or 0.
size_t short_form_length(const std::string& s) {
    if (s.size() < 6 || s.back() != ')') return 0;
    const size_t open = s.find("/ (");
    if (open == std::string::npos || s.rfind(" /", open) == std::string::npos) return 0;
    return s.size() - open - 1;
}

// "château /ʃato/ <n, masc>", "Abdicative \Ab"di*ca*tive\, a. [L. abdicativus.]" or a
// plain headword. A headword may hold " / " between its forms ("wenn / obwohl ... /vɛn/"):
// the pronunciation is the last part between slashes. What stands in parentheses after the
// pronunciation, "das Auswärtige Amt /das .../ (AA /ˈɑː/)", stays with the headword.
HeadLine split_head_line_parts(const std::string& line) {
    HeadLine h;
    std::string s = trim(line);
    if (s.size() > 2 && s.back() == '>') {
        if (const size_t lt = s.rfind(" <"); lt != std::string::npos) {
            h.grammar = trim(s.substr(lt + 2, s.size() - lt - 3));
            s = trim(s.substr(0, lt));
            h.translating = true;
        }
    }
    if (s.size() > 2 && s.back() == '/') {
        if (const size_t sl = s.rfind(" /", s.size() - 3); sl != std::string::npos && sl + 2 < s.size() - 1) {
            h.pronunciation = trim(s.substr(sl + 2, s.size() - sl - 3));
            s = trim(s.substr(0, sl));
            h.translating = true;
        }
    }
    if (!h.translating) {
        const size_t bs = s.find(" \\");
        const size_t end = bs == std::string::npos ? bs : s.find('\\', bs + 2);
        if (end != std::string::npos) {
            h.english = true;
            h.pronunciation = trim(s.substr(bs + 2, end - bs - 2));
            std::string after = trim(s.substr(end + 1));
            if (!after.empty() && after[0] == ',') after = trim(after.substr(1));
            const size_t bracket = after.find('[');
            h.grammar = trim(after.substr(0, bracket));
            while (!h.grammar.empty() && (h.grammar.back() == ',' || h.grammar.back() == ';')) h.grammar.pop_back();
            h.rest = bracket == std::string::npos ? "" : after.substr(bracket);
            s = trim(s.substr(0, bs));
        }
    }
    h.head = s;
    return h;
}

HeadLine split_head_line(const std::string& line) {
    const std::string s = trim(line);
    if (const size_t n = short_form_length(s); n > 0) {
        HeadLine h = split_head_line_parts(s.substr(0, s.size() - n));
        if (h.translating) {
            h.head += s.substr(s.size() - n);
            return h;
        }
    }
    return split_head_line_parts(s);
}

// A glossary's indented line under the headword: "/klooj/", "n.", "vt.", "/foo/, n.".
bool glossary_head_line(const std::string& raw, std::string& pron, std::string& grammar) {
    const std::string l = trim(raw);
    if (l.empty() || l.size() > kShortHeadLine) return false;
    std::string rest = l;
    if (l[0] == '/') {
        const size_t close = l.find('/', 1);
        if (close == std::string::npos) return false;
        pron = l.substr(1, close - 1);
        rest = trim(l.substr(close + 1));
        if (!rest.empty() && rest[0] == ',') rest = trim(rest.substr(1));
    }
    if (rest.empty()) return true;
    for (const auto& token : split_on(rest, " "))
        if (token.empty() || (token.back() != '.' && token.back() != ',')) return false;
    grammar = rest;
    return true;
}

// "1. ", "2) " at the start of a line.
std::string without_numbering(const std::string& l) {
    size_t k = 0;
    while (k < l.size() && l[k] >= '0' && l[k] <= '9') ++k;
    if (k > 0 && k + 1 < l.size() && (l[k] == '.' || l[k] == ')') && l[k + 1] == ' ') return trim(l.substr(k + 2));
    return l;
}

// A sense label at the start of a line: "[constr.]", "[IBM]", "(Anat.)"; short, without
// digits (so "[1913 Webster]" is not one). Removed from `line` when taken.
// An English dictionary's square brackets hold etymologies and sources (square = false).
bool take_label(std::string& line, std::string& label, bool square = true) {
    if (line.empty() || ((line[0] != '[' || !square) && line[0] != '(')) return false;
    const char close = line[0] == '[' ? ']' : ')';
    const size_t end = line.find(close);
    if (end == std::string::npos || end - 1 > kShortLabel || end < 2) return false;
    const std::string inside = line.substr(1, end - 1);
    // Letters (of any script), dots, hyphens and at most one blank; beginning with a letter.
    auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; };
    if (inside.size() < 2 || !letter(static_cast<unsigned char>(inside[0])) || std::count(inside.begin(), inside.end(), ' ') > 1)
        return false;
    if (close == ')' && inside.back() != '.') return false;  // "(Anat.)", not "(a person)"
    for (unsigned char c : inside)
        if (!letter(c) && c != '.' && c != '-' && c != ' ') return false;
    label = inside;
    line = trim(line.substr(end + 1));
    return true;
}

bool starts_with_word(const std::string& l, const char* word) {
    const std::string w = word;
    return l.size() >= w.size() && upper(l.substr(0, w.size())) == upper(w);
}

// The translations of a translating dictionary's line, when it is one.
void note_senses(const std::string& raw, std::vector<std::string>& senses, std::vector<std::string>& labels) {
    std::string l = without_numbering(trim(raw));
    if (l.empty() || l[0] == '"' || l[0] == '{') return;
    for (const char* w : {"Note:", "Synonym:", "Synonyms:", "see:", "See also:", "Antonym:"})
        if (starts_with_word(l, w)) return;
    std::string label;
    while (take_label(l, label)) add_unique(labels, label);
    if (l.size() > 2 && l.back() == '>')
        if (const size_t lt = l.rfind(" <"); lt != std::string::npos) l = trim(l.substr(0, lt));
    for (const auto& part : split_on(l, ","))
        for (const auto& p : split_on(part, ";"))
            if (!p.empty() && p.size() <= kShortSense) add_unique(senses, p);
}

}  // namespace

DictPaths dict_paths(const std::string& path) {
    std::string base = path;
    for (const char* ext : {".index", ".dict.dz", ".dict"})
        if (base.size() > std::strlen(ext) && base.compare(base.size() - std::strlen(ext), std::strlen(ext), ext) == 0) {
            base.resize(base.size() - std::strlen(ext));
            break;
        }
    DictPaths p{base + ".index", base + ".dict.dz"};
    if (!std::ifstream(p.dict)) p.dict = base + ".dict";
    return p;
}

std::string dict_title(const std::string& path) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr long long kMaxShortEntry = 4096;
    auto b64 = [&](const std::string& s) {
        long long v = 0;
        if (s.empty() || s.size() > 8) return -1LL;
        for (char c : s) {
            const size_t k = alphabet.find(c);
            if (k == std::string::npos) return -1LL;
            v = v * 64 + static_cast<long long>(k);
        }
        return v;
    };
    const DictPaths p = dict_paths(path);
    std::ifstream idx(p.index, std::ios::binary);
    std::string line;
    for (CappedLine got; (got = read_capped_line(idx, line, kRecordInputBytes)) != CappedLine::End;) {
        if (got == CappedLine::TooLong) return "";
        const size_t t1 = line.find('\t'), t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) continue;
        const std::string head = line.substr(0, t1);
        if (head != "00-database-short" && head != "00databaseshort") continue;
        const long long off = b64(line.substr(t1 + 1, t2 - t1 - 1));
        const size_t t3 = line.find('\t', t2 + 1);
        const long long len = b64(trim(line.substr(t2 + 1, t3 == std::string::npos ? std::string::npos : t3 - t2 - 1)));
        if (off < 0 || len <= 0 || len > kMaxShortEntry) return "";
        std::unique_ptr<gzFile_s, int (*)(gzFile)> gz(gzopen(p.dict.c_str(), "rb"), gzclose);
        if (!gz || gzseek(gz.get(), static_cast<z_off_t>(off), SEEK_SET) != static_cast<z_off_t>(off)) return "";
        std::string text(static_cast<size_t>(len), '\0');
        if (gzread(gz.get(), text.data(), static_cast<unsigned>(len)) != static_cast<int>(len)) return "";
        return dict_short_name(text);
    }
    return "";
}

bool is_dict_header(const std::string& h) {
    if (h.rfind("00database", 0) == 0) return true;
    return h.size() > 3 && h.compare(0, 3, "00-") == 0 && ((h[3] >= 'a' && h[3] <= 'z') || (h[3] >= 'A' && h[3] <= 'Z'));
}

std::string dict_short_name(const std::string& entry_text) {
    std::vector<std::string> lines = split_newlines(entry_text);
    if (!lines.empty() && is_dict_header(trim(lines[0]))) lines.erase(lines.begin());
    std::string name;
    for (const auto& l : lines)
        if (!blank(l)) name += (name.empty() ? "" : " ") + trim(l);
    return name;
}

std::vector<std::pair<std::string, std::string>> dict_entry_fields(const std::string& text,
                                                                   const std::vector<std::string>& index_headwords) {
    std::vector<std::string> lines = split_newlines(text);
    while (!lines.empty() && blank(lines.back())) lines.pop_back();
    size_t k = 0;
    std::vector<std::string> heads;
    while (k < lines.size() && !blank(lines[k]) && !indented(lines[k])) heads.push_back(trim(lines[k++]));
    // A translating dictionary: one head line, the translations right below it (no blank
    // line between them); an English dictionary's text may also follow its head line.
    bool translating = false;
    if (heads.size() > 1 && (k == lines.size() || !blank(lines[k]))) {
        translating = !split_head_line(heads[0]).english;
        heads.resize(1);
        k = 1;
    }
    HeadLine hl;
    std::string pron, grammar;
    std::vector<std::string> labels;
    std::vector<std::string> body_lines;
    // A head line right above a blank line is names only (a computing dictionary's
    // "#include <stdio.h>" is no grammar), unless it has both a pronunciation and a grammar.
    const auto both = [](const HeadLine& h) { return h.translating && !h.pronunciation.empty() && !h.grammar.empty(); };
    if (heads.size() == 1 && (!(k < lines.size() && blank(lines[k])) || both(split_head_line(heads[0])))) {
        hl = split_head_line(heads[0]);
        translating = translating || hl.translating;
        heads[0] = hl.head;
        pron = hl.pronunciation;
        grammar = hl.grammar;
        if (!hl.rest.empty()) body_lines.push_back(hl.rest);
        // A glossary: indented pronunciation and grammar lines, then a blank line.
        if (!translating && hl.pronunciation.empty()) {
            size_t j = k;
            std::string p, g;
            std::vector<std::string> ps, gs;
            while (j < lines.size() && !blank(lines[j]) && glossary_head_line(lines[j], p, g)) {
                add_unique(ps, p);
                add_unique(gs, g);
                p.clear();
                g.clear();
                ++j;
            }
            if (j > k && (j == lines.size() || blank(lines[j]))) {
                pron = joined(ps, "; ");
                grammar = joined(gs, " ");
                k = j;
            }
        }
    }
    // Several names joined by "%%%", perhaps wrapped over lines.
    if (std::any_of(heads.begin(), heads.end(), [](const std::string& h) { return h.find("%%%") != std::string::npos; }))
        heads = {joined(heads, " ")};
    std::vector<std::string> names;
    for (const auto& h : heads)
        for (const auto& part : split_on(h, "%%%")) add_unique(names, part);
    for (const auto& h : index_headwords)
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return upper(n) == upper(h); })) names.push_back(h);

    for (size_t i = k; i < lines.size(); ++i) body_lines.push_back(lines[i]);
    while (!body_lines.empty() && blank(body_lines.front())) body_lines.erase(body_lines.begin());
    while (!body_lines.empty() && blank(body_lines.back())) body_lines.pop_back();
    // Date: a last line "(YYYY-MM-DD)".
    std::string date;
    if (!body_lines.empty()) {
        const std::string last = trim(body_lines.back());
        if (last.size() >= 6 && last.front() == '(' && last.back() == ')' && last[1] >= '0' && last[1] <= '9' &&
            last.find_first_not_of("0123456789-", 1) == last.size() - 1 && !find_years(last).empty()) {
            date = last.substr(1, last.size() - 2);
            body_lines.pop_back();
            while (!body_lines.empty() && blank(body_lines.back())) body_lines.pop_back();
        }
    }
    std::vector<std::string> senses;
    for (const auto& l : body_lines) {
        if (translating) note_senses(l, senses, labels);
        else {
            std::string rest = without_numbering(trim(l)), label;
            while (take_label(rest, label, !hl.english)) add_unique(labels, label);
        }
    }
    // The text: a translating dictionary's lines each a paragraph of their own.
    std::string body;
    for (size_t i = 0; i < body_lines.size(); ++i)
        body += (i ? (translating ? "\n\n" : "\n") : "") + (translating ? trim(body_lines[i]) : body_lines[i]);
    // Categories: "<a, b>" at the start of the text.
    std::string categories;
    if (!translating) {
        const size_t b = body.find_first_not_of(" \t\n");
        if (b != std::string::npos && body[b] == '<') {
            const size_t close = body.find('>', b);
            if (close != std::string::npos && close - b < 200 && body.substr(b, close - b).find('\n') == std::string::npos) {
                categories = trim(body.substr(b + 1, close - b - 1));
                body = body.substr(0, b) + body.substr(close + 1);
            }
        }
    }
    // Cross-references "{...}": listed in their own field; the braces leave the text.
    std::vector<std::string> xrefs;
    std::string plain;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '{') {
            const size_t close = body.find('}', i);
            if (close != std::string::npos) {
                const std::string ref = body.substr(i + 1, close - i - 1);
                add_unique(xrefs, squeeze_blanks(ref, '\n'));
                plain += ref;
                i = close;
                continue;
            }
        }
        plain.push_back(body[i]);
    }
    std::vector<std::pair<std::string, std::string>> out;
    if (!names.empty()) out.emplace_back("HEADWORD", names[0]);
    if (!pron.empty()) out.emplace_back("PRONUNCIATION", pron);
    if (!grammar.empty()) out.emplace_back("GRAMMAR", grammar);
    if (!labels.empty()) out.emplace_back("LABELS", joined(labels, "; "));
    if (names.size() > 1) out.emplace_back("SYNONYMS", joined(std::vector<std::string>(names.begin() + 1, names.end()), "; "));
    if (!senses.empty()) out.emplace_back("SENSES", joined(senses, "; "));
    out.emplace_back("TEXT", plain);
    if (!categories.empty()) out.emplace_back("CATEGORIES", categories);
    if (!xrefs.empty()) out.emplace_back("XREFS", joined(xrefs, "; "));
    if (!date.empty()) {
        out.emplace_back("DATE", date);
        out.emplace_back("YEAR", std::to_string(find_years(date).front().first));
    }
    return out;
}

}  // namespace dkbuild::detail

// Synthetic corpora: deterministic from a seed (own generator and distributions, so that
// every platform yields the same bytes), Zipf-distributed vocabulary.
#include <algorithm>
#include <cmath>
#include <random>

#include "dkbuild.h"
#include "internal.h"
#include "platform/cp437.h"

namespace dkbuild {
namespace {

// Writes a synthetic corpus as tagged text, handing it to a callback one record at a time, and the
// definition that describes it. A single seeded generator feeds the random choices, so a draw
// added, removed or moved changes what follows it. Words and authors are picked by rank from Zipf
// distributions, and the rank alone determines the spelling, which makes frequent words recur.
// Tags and separators written into the records must agree with the definition's fields and split
// marks.
class Rng {
public:
    explicit Rng(uint64_t seed) : engine_(seed) {}
    uint64_t next() { return engine_(); }
    // With n = 0 the result is 0 and no draw is used up.
    size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result
    // lies from 0 up to but not including 1.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }

private:
    std::mt19937_64 engine_;  // its output sequence is fixed by the standard
};

// Word k of the vocabulary: syllables chosen by the digits of k, so words are distinct.
std::string make_word(size_t k) {
    static const char* onsets[] = {"b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t", "v",
                                   "w", "z", "br", "ch", "cl", "dr", "fl", "gr", "pl", "pr", "sh", "st", "th", "tr"};
    static const char* nuclei[] = {"a", "e", "i", "o", "u", "ai", "ea", "io", "ou", "y"};
    constexpr size_t no = std::size(onsets), nn = std::size(nuclei);
    std::string w;
    // The digits are taken lowest first, in base 30 for the consonants and base 10 for the vowels.
    // 31 gives c and e, so "ce"; 300 gives b, a, then c, a, and the "n" added to multiples of 3
    // makes it "bacan".
    size_t v = k;
    do {
        w += onsets[v % no];
        v /= no;
        w += nuclei[v % nn];
        v /= nn;
    } while (v > 0);
    if (k % 3 == 0) w += "n";
    return w;
}

// Word k in script s (multi-script corpora): the same syllable scheme in the script's own
// letters; Japanese words are one to three kanji followed by kana.
std::string make_script_word(size_t k, size_t script) {
    static const char* const polish_onsets[] = {"b", "c", "d", "g", "k", "\xC5\x82", "m", "n", "p", "r", "s", "\xC5\x9B",
                                                "t", "w", "z", "\xC5\xBA", "\xC5\xBC", "cz", "sz", "dz", "rz", "ch"};
    static const char* const polish_nuclei[] = {"a", "e", "i", "o", "u", "y", "\xC4\x85", "\xC4\x99", "\xC3\xB3", "ie"};
    static const char* const greek_onsets[] = {"\xCE\xB2", "\xCE\xB3", "\xCE\xB4", "\xCE\xB6", "\xCE\xB8", "\xCE\xBA",
                                               "\xCE\xBB", "\xCE\xBC", "\xCE\xBD", "\xCE\xBE", "\xCF\x80", "\xCF\x81",
                                               "\xCF\x83", "\xCF\x84", "\xCF\x86", "\xCF\x87", "\xCF\x88"};
    static const char* const greek_nuclei[] = {"\xCE\xB1", "\xCE\xB5", "\xCE\xB7", "\xCE\xB9", "\xCE\xBF", "\xCF\x85",
                                               "\xCF\x89", "\xCE\xAC", "\xCE\xAD", "\xCF\x8C"};
    static const char* const cyrillic_onsets[] = {"\xD0\xB1", "\xD0\xB2", "\xD0\xB3", "\xD0\xB4", "\xD0\xB6", "\xD0\xB7",
                                                  "\xD0\xBA", "\xD0\xBB", "\xD0\xBC", "\xD0\xBD", "\xD0\xBF", "\xD1\x80",
                                                  "\xD1\x81", "\xD1\x82", "\xD1\x84", "\xD1\x85", "\xD1\x86", "\xD1\x87",
                                                  "\xD1\x88"};
    static const char* const cyrillic_nuclei[] = {"\xD0\xB0", "\xD0\xB5", "\xD0\xB8", "\xD0\xBE", "\xD1\x83", "\xD1\x8B",
                                                  "\xD1\x8F", "\xD1\x8E", "\xD1\x91", "\xD1\x8D"};
    static const char* const kana[] = {"\xE3\x81\xAE", "\xE3\x81\xAB", "\xE3\x81\xAF", "\xE3\x82\x92", "\xE3\x81\x8C",
                                       "\xE3\x81\xA8", "\xE3\x81\xA7", "\xE3\x81\x99", "\xE3\x82\x8B", "\xE3\x81\x9F"};
    // The tables differ in length, so they are passed as pointers with their sizes. The digits of
    // k are used as in make_word, without the final "n".
    auto syllables = [k](const char* const* onsets, size_t no, const char* const* nuclei, size_t nn) {
        std::string w;
        size_t v = k;
        do {
            w += onsets[v % no];
            v /= no;
            w += nuclei[v % nn];
            v /= nn;
        } while (v > 0);
        return w;
    };
    switch (script) {
        case 1: return syllables(polish_onsets, std::size(polish_onsets), polish_nuclei, std::size(polish_nuclei));
        case 2: return syllables(greek_onsets, std::size(greek_onsets), greek_nuclei, std::size(greek_nuclei));
        case 3: return syllables(cyrillic_onsets, std::size(cyrillic_onsets), cyrillic_nuclei, std::size(cyrillic_nuclei));
        case 4: {
            // Kanji of the common block U+4E00-U+6FFF, by the digits of k, then one kana.
            std::string w;
            size_t v = k;
            do {
                // The highest character is 0x4E00 + 8191, U+6DFF. Words below 8192 have one kanji;
                // 8192 itself has two, U+4E00 and U+4E01, and takes the kana at index 2.
                plat::append_utf8(w, static_cast<char32_t>(0x4E00 + v % 8192));
                v /= 8192;
            } while (v > 0);
            return w + kana[k % std::size(kana)];
        }
        default: return make_word(k);
    }
}

// Must match the cases of make_script_word, where script 0 is the default with Latin words.
constexpr size_t kScripts = 5;

class Zipf {
public:
    Zipf(size_t n, double s) : cdf_(n) {
        double sum = 0;
        // Rank k weighs 1/(k+1)^s. The running sums are then divided by the total, so the list
        // rises to exactly 1.
        for (size_t k = 0; k < n; ++k) cdf_[k] = sum += 1.0 / std::pow(static_cast<double>(k + 1), s);
        for (double& c : cdf_) c /= sum;
    }
    size_t draw(Rng& rng) const {
        const double u = rng.unit();
        // Finds the first rank whose share reaches u. For two ranks and s = 1 the list is 0.667
        // and 1, so 0.5 draws rank 0 and 0.7 draws rank 1. The list must not be empty, as the
        // remainder divides by its size.
        return static_cast<size_t>(std::lower_bound(cdf_.begin(), cdf_.end(), u) - cdf_.begin()) % cdf_.size();
    }

private:
    std::vector<double> cdf_;
};

std::string capitalised(std::string w) {
    if (!w.empty()) w[0] = detail::ascii_upper(w[0]);
    return w;
}

// The order matters: earlier names are drawn more often. A name must not contain a comma, which
// separates categories in a record.
const char* const kCategories[] = {
    "Algorithms", "Architecture", "Compilers", "Databases", "Graphics", "Hardware", "History", "Languages",
    "Mathematics", "Networking", "Operating Systems", "Security", "Standards", "Storage", "Theory", "Tools",
    "User Interfaces", "Telecoms", "Electronics", "Organisations", "Jargon", "Protocols", "Software Engineering",
    "Artificial Intelligence", "Documentation", "Hypertext", "Multimedia", "Testing", "Cryptography", "Robotics"};

// Tagged-text value lines wrapped at about 70 characters, paragraphs as " ." lines.
void put_long(std::string& out, const std::string& key, const std::vector<std::string>& paragraphs) {
    out += key + ":";
    bool first_line = true;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        // A lone dot marks the paragraph break. The lines after it start with a line break and a
        // blank, the blank showing that they continue the value.
        if (p > 0) out += "\n .";
        std::string line;
        size_t start = 0;
        const std::string& text = paragraphs[p];
        while (start < text.size()) {
            size_t sp = text.find(' ', start);
            if (sp == std::string::npos) sp = text.size();
            const std::string word = text.substr(start, sp - start);
            start = sp + 1;
            // The limit counts bytes without the leading blank, so scripts with multi-byte letters
            // wrap after fewer characters. A word longer than 70 bytes gets a line of its own and
            // is not cut.
            if (!line.empty() && line.size() + word.size() + 1 > 70) {
                out += (first_line ? " " : "\n ") + line;
                first_line = false;
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        // The last line of a paragraph is still pending when its words run out.
        if (!line.empty()) {
            out += (first_line ? " " : "\n ") + line;
            first_line = false;
        }
    }
    out += "\n";
}

}  // namespace

void generate_corpus(const CorpusOptions& opt, const std::function<void(const std::string&)>& out) {
    Rng rng(opt.seed);
    // At least 10 words, so that a zero or negative option still leaves something to draw from.
    const size_t vocab = static_cast<size_t>(std::max(opt.vocabulary, 10));
    const Zipf words(vocab, 1.05);
    // A tenth as many authors as words, but no fewer than 50.
    const Zipf authors(std::max<size_t>(vocab / 10, 50), 0.9);
    const Zipf categories(std::size(kCategories), 0.8);
    // Word k of the vocabulary, in its script in a multi-script corpus.
    auto word = [&](size_t k) { return opt.multi_script ? make_script_word(k, k % kScripts) : make_word(k); };
    auto sentence = [&](size_t n) {
        std::string s;
        for (size_t k = 0; k < n; ++k) s += (k ? " " : "") + word(words.draw(rng));
        return s;
    };
    for (long long r = 0; r < opt.records; ++r) {
        std::string rec = "Id: " + std::to_string(r + 1) + "\n";
        std::string title;
        const size_t tl = 2 + rng.below(6);
        for (size_t k = 0; k < tl; ++k) title += (k ? " " : "") + capitalised(word(words.draw(rng)));
        rec += "Title: " + title + "\n";
        // Seven records in ten have one author; the others draw again and get one to three.
        const size_t na = 1 + (rng.chance(0.3) ? rng.below(3) : 0);
        std::string auth;
        for (size_t k = 0; k < na; ++k) {
            const size_t a = authors.draw(rng);
            // Both names follow from the rank, so an author is spelt alike in all records. Rank 0
            // uses words 3 and 11 and gives "Fan, Pa".
            auth += (k ? "; " : "") + capitalised(make_word(a * 7 + 3)) + ", " + capitalised(make_word(a % 97 + 11));
        }
        rec += "Author: " + auth + "\n";
        const size_t nc = 1 + rng.below(3);
        std::vector<std::string> cats;
        for (size_t k = 0; k < nc; ++k) {
            const std::string c = kCategories[categories.draw(rng)];
            // The same category can be drawn twice; it is kept once, so a record may have fewer
            // than were drawn.
            if (std::find(cats.begin(), cats.end(), c) == cats.end()) cats.push_back(c);
        }
        std::string cat;
        for (size_t k = 0; k < cats.size(); ++k) cat += (k ? ", " : "") + cats[k];
        rec += "Category: " + cat + "\n";
        const int year = 1950 + static_cast<int>(rng.below(74));
        // One record in five has a range, ending one to six years later but not after 2023: 2020
        // with a draw of 5 would reach 2026 and becomes "2020-2023".
        if (rng.chance(0.2)) rec += "Year: " + std::to_string(year) + "-" + std::to_string(std::min(2023, year + 1 + static_cast<int>(rng.below(6)))) + "\n";
        else rec += "Year: " + std::to_string(year) + "\n";
        std::vector<std::string> paragraphs;
        const size_t np = 1 + rng.below(4);
        for (size_t p = 0; p < np; ++p) {
            // Eight to 19 words open a paragraph, and up to three sentences of 6 to 19 words
            // follow.
            std::string para = capitalised(sentence(8 + rng.below(12))) + ".";
            const size_t more = rng.below(4);
            for (size_t k = 0; k < more; ++k) para += " " + capitalised(sentence(6 + rng.below(14))) + ".";
            paragraphs.push_back(para);
        }
        put_long(rec, "Abstract", paragraphs);
        if (rng.chance(0.25)) {
            rec += "Table:\n";
            const size_t rows = 2 + rng.below(4);
            char buf[96];
            // The header uses the same widths as the rows below, so the columns line up. The
            // leading blank marks the line as part of the value.
            std::snprintf(buf, sizeof buf, " %-16s %8s %8s\n", "ITEM", "COUNT", "SIZE");
            rec += buf;
            for (size_t k = 0; k < rows; ++k) {
                std::snprintf(buf, sizeof buf, " %-16s %8zu %8zu\n", make_word(words.draw(rng)).c_str(), rng.below(1000),
                              rng.below(100000));
                rec += buf;
            }
        }
        // The blank line ends the record, which is then handed over whole, so the corpus does not
        // build up in memory.
        rec += "\n";
        out(rec);
    }
}

std::string corpus_definition(const CorpusOptions& opt, const std::string& base) {
    std::string d = "# Definition of a synthetic corpus (delvekit-build generate).\n";
    d += "Database: " + base + "\n";
    // Records the options that shaped the corpus, so that it can be told which run the definition
    // belongs to.
    d += "Title: Synthetic corpus, " + std::to_string(opt.records) + " records, seed " + std::to_string(opt.seed) + "\n";
    d += "Help:\n A synthetic corpus made by {delvekit-build generate}: invented words drawn\n"
         " from a Zipf distribution, titles, authors, categories, years and year\n ranges, abstracts of several paragraphs and some pre-formatted tables.\n";
    // The text opens with a line break, which puts a blank line between the help and the first
    // field. Its field names must match the tags generate_corpus() writes, and the split marks ";"
    // and "," the separators used there for authors and categories.
    d += R"(
Field: Id
Length: 8
Type: N
Help:
 The record's number in the corpus.

Field: Title
Length: 80
Type: A
Help:
 The title of the record.

Field: Author
Length: 60
Type: A
Help:
 Authors, "Last, First", several separated by ";".

Field: Category
Length: 60
Type: A
Help:
 One to three subject categories.

Field: Year
Length: 9
Type: A
Help:
 A year, or a range of years such as 1990-1994.

Field: Abstract
Type: A
Help:
 A text of one to four paragraphs.

Field: Table
Type: A
Layout: preformatted
Help:
 A small pre-formatted table (in some records).

Index: TITLE
Type: 3
Fields: Title
Terms: whole

Index: WORDS
Type: 3
Fields: Title, Abstract
Terms: words
Data-Field: Abstract
Stop-Words: A AN AND THE OF

Index: AUTHOR
Type: 3
Fields: Author
Terms: whole
Split: ";"

Index: CATEGORY
Type: 3
Fields: Category
Terms: whole
Split: ","

Index: YEAR
Type: 1
Fields: Year
Terms: number

Format: "TITLE                                            YEAR       AUTHOR"
Show: 0 48 Title
Show: 49 9 Year
Show: 60 18 Author

Format: "AUTHOR                         CATEGORY"
Show: 0 30 Author
Show: 31 47 Category
)";
    // The line break in front sets this apart from the last format block.
    if (opt.year_table) d += "\nYear-Table: Year\n";
    return d;
}

}  // namespace dkbuild

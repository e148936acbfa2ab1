/*
 * Splits text into words, folds words to term form and finds stored terms in text. UTF-8 work is
 * passed on to the utf8 namespace; code page 437 is handled here through one set of tables, built
 * at compile time, of word bytes and case mappings. Splitting, folding and finding read the same
 * tables, so they agree on where a word ends and which bytes count as equal. Only the search
 * term's buffer outlives a call, one for each thread.
 */
#include "words/words.h"

#include <array>

#include "words/utf8.h"

namespace dk::words {

namespace {

// Bytes that belong to words: ASCII letters and digits and the letters of code page 437.
constexpr bool Cp437WordRule(unsigned b) {
    // 0xEC, the infinity sign, sits among the Greek letters and is left out.
    if (b < 0x80) return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    return b <= 0xA5 || (b >= 0xE0 && b <= 0xEB) || b == 0xED || b == 0xEE;
}

// The code page 437 letters that have a capital in the code page, and that capital.
struct CasePair {
    uint8_t small, capital;
};
// A letter without a capital in the code page, such as à (0x85), is not listed and so folds to
// itself.
constexpr std::array<CasePair, 10> kCp437CasePairs{{
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
    {0xE5, 0xE4},  // σ Σ
    {0xED, 0xE8},  // φ Φ
}};

struct Cp437Tables {
    std::array<bool, 256> word{};
    std::array<uint8_t, 256> upper{}, lower{};
};

// Every byte first maps to itself, then the letters overwrite their entries; the identity pass has
// to come first. For ü, upper[0x81] becomes 0x9A and lower[0x9A] becomes 0x81, while upper[0x9A]
// stays 0x9A.
constexpr Cp437Tables MakeCp437Tables() {
    Cp437Tables t;
    for (unsigned b = 0; b < 256; ++b) {
        t.word[b] = Cp437WordRule(b);
        t.upper[b] = t.lower[b] = static_cast<uint8_t>(b);
    }
    for (unsigned b = 'a'; b <= 'z'; ++b) {
        t.upper[b] = static_cast<uint8_t>(b - 32);
        t.lower[b - 32] = static_cast<uint8_t>(b);
    }
    for (const CasePair& p : kCp437CasePairs) {
        t.upper[p.small] = p.capital;
        t.lower[p.capital] = p.small;
    }
    return t;
}

constexpr Cp437Tables kCp437 = MakeCp437Tables();

// The cast matters: where char is signed, é (0x82) would be a negative index.
bool WordByte(std::string_view text, size_t i) { return kCp437.word[static_cast<uint8_t>(text[i])]; }

}  // namespace

bool IsCp437WordByte(uint8_t b) { return kCp437.word[b]; }
uint8_t Cp437Upper(uint8_t b) { return kCp437.upper[b]; }
uint8_t Cp437Lower(uint8_t b) { return kCp437.lower[b]; }

// With first_position 5, "AB, C" gives {0, 2, 5} and {4, 1, 6} and returns 7.
uint32_t SplitWords(const WordRule& rule, std::string_view text, uint32_t first_position, std::vector<Word>& out) {
    if (rule.form == TextForm::Utf8) return utf8::SplitWords(text, first_position, out);
    uint32_t position = first_position;
    for (size_t i = 0; i < text.size();) {
        if (!WordByte(text, i)) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && WordByte(text, j)) ++j;
        out.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(j - i), position++});
        i = j;
    }
    return position;
}

// Code page 437 folds byte for byte, so offsets and lengths are the same in the text and its
// folded form; FindTerm relies on this.
void FoldTermInto(const WordRule& rule, std::string_view text, std::string& out) {
    if (rule.form == TextForm::Utf8) return utf8::FoldTerm(text, rule.keep_accents, out);
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(kCp437.upper[static_cast<uint8_t>(text[i])]);
}

std::string FoldTerm(const WordRule& rule, std::string_view text) {
    std::string out;
    FoldTermInto(rule, text, out);
    return out;
}

std::string_view CutTerm(const WordRule& rule, std::string_view term, size_t max_bytes) {
    if (rule.form == TextForm::Utf8) return term.substr(0, utf8::CutLength(term, max_bytes));
    return term.substr(0, max_bytes);
}

// Stored "AB" against typed "ABC" gives -1, since the missing third byte counts as 0; "ABCD" gives
// 0. An empty typed text equals every term.
int ComparePrefix(std::string_view stored, std::string_view typed) {
    for (size_t i = 0; i < typed.size(); ++i) {
        const int a = i < stored.size() ? static_cast<uint8_t>(stored[i]) : 0;
        const int b = static_cast<uint8_t>(typed[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

std::string_view TermCore(std::string_view stored) {
    const size_t first = stored.find_first_not_of(' ');
    // A term of blanks only has no core; remove_prefix must not be given npos.
    if (first == std::string_view::npos) return {};
    stored.remove_prefix(first);
    stored.remove_suffix(stored.size() - (stored.find_last_not_of(' ') + 1));
    return stored;
}

void FindTerm(const WordRule& rule, std::string_view text, std::string_view stored_term, std::vector<Span>& out) {
    // Kept between calls so that repeated searches reuse its capacity.
    thread_local std::string term;
    FoldTermInto(rule, TermCore(stored_term), term);
    const size_t t = term.size();
    if (rule.form == TextForm::Utf8) {
        // Cut between characters: up to the cut's slack short of the entry's length.
        const bool may_be_cut = stored_term.size() + utf8::kCutSlack >= kTermBytes;
        return utf8::FindTerm(text, term, may_be_cut, rule.keep_accents, out);
    }
    // An empty term has no first byte to compare below.
    if (t == 0 || text.size() < t) return;
    // Measured on the stored term with its padding, not on the trimmed one.
    const bool may_be_cut = stored_term.size() >= kTermBytes;
    // The search moves on by one byte even after a match, so matches may overlap: "A A" is found
    // in "A A A" at 0 and 2.
    for (size_t k = 0; k + t <= text.size(); ++k) {
        if (kCp437.upper[static_cast<uint8_t>(text[k])] != static_cast<uint8_t>(term[0])) continue;
        if (k > 0 && WordByte(text, k - 1)) continue;
        size_t i = 1;
        while (i < t && kCp437.upper[static_cast<uint8_t>(text[k + i])] == static_cast<uint8_t>(term[i])) ++i;
        if (i < t) continue;
        if (!may_be_cut && k + t < text.size() && WordByte(text, k + t)) continue;
        out.push_back({k, t});
    }
}

std::optional<RunPairTerms> RunPairs(const WordRule& rule, std::string_view term, int max_distance) {
    if (rule.form != TextForm::Utf8) return std::nullopt;
    return utf8::RunPairs(term, max_distance);
}

}  // namespace dk::words

// Words and terms: the one owner of what a word of database text is and how a word or
// typed text becomes a term. The builder, the term browser, the typed query and the
// highlighter all go through here, so that what the index holds, what the browser lists,
// what a search finds and what the display highlights follow one rule.
//
// Interface, in a few lines:
//   WordRule              carried by the database (its text form, whether accents are kept);
//                         callers pass it and never decide words themselves.
//   SplitWords(rule, text, first_position, out)   the words of a text, byte spans with their
//                         word positions; returns the position after the last word.
//   FoldTerm(rule, text)  a word or typed text in term form (capitals; the index's bytes).
//   CutTerm(rule, term, max_bytes)   a term cut to fit an index entry, never inside a character.
//   ComparePrefix(stored, typed)     a stored term against typed text by the typed length.
//   FindTerm(rule, text, term, out)  where a stored term occurs in record text as whole
//                         words: byte spans of the text, for highlighting.
//   RunPairs(rule, term, max_distance)  the two pairs by which a typed Han or kana word
//                         longer than a pair finds its records (an adjacency of them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dk::words {

// The form of a database's text.
enum class TextForm : uint8_t {
    Cp437,  // one byte a character, code page 437 (words of ASCII and code page 437 letters)
    Utf8,   // UTF-8 in NFC: words of any script by Unicode rules, terms folded by full case
            // mapping, accents removed unless kept (words/utf8.cpp says how)
};

struct WordRule {
    TextForm form = TextForm::Cp437;
    bool keep_accents = false;  // Utf8: terms keep their diacritics
    bool operator==(const WordRule&) const = default;
};

// The longest term an index entry holds, in bytes (its 24-byte field is zero-terminated).
inline constexpr size_t kTermBytes = 23;

// One word of a text: its bytes and its word position. Several words may share a
// position (terms that overlap in text without blanks); positions never go down.
struct Word {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t position = 0;
};

// Appends the words of text to out, the first at first_position; returns the position
// the next text's first word would take (first_position when text has no word).
uint32_t SplitWords(const WordRule& rule, std::string_view text, uint32_t first_position, std::vector<Word>& out);

// Whether the byte b of a code page 437 text belongs to a word.
bool IsCp437WordByte(uint8_t b);

// The term form of a word or of typed text; blanks and other characters stay in place.
std::string FoldTerm(const WordRule& rule, std::string_view text);
// The same into out (its capacity reused).
void FoldTermInto(const WordRule& rule, std::string_view text, std::string& out);

// Code page 437 capitals: a -> A, é -> É, ü -> Ü, ñ -> Ñ, σ -> Σ ...; every other byte
// unchanged. Lower: the small letter whose capital the byte is (itself when none).
uint8_t Cp437Upper(uint8_t b);
uint8_t Cp437Lower(uint8_t b);

// The longest start of a term that takes at most max_bytes bytes and ends on a character
// boundary.
std::string_view CutTerm(const WordRule& rule, std::string_view term, size_t max_bytes);

// A stored term against typed term-form text, over the typed text's length, bytes
// unsigned (a stored term shorter than the typed text counts as padded with zero bytes):
// < 0, 0 or > 0. Equal means the stored term begins with the typed text.
int ComparePrefix(std::string_view stored, std::string_view typed);

// A stored term without the blanks that pad it on either side.
std::string_view TermCore(std::string_view stored);

// A stretch of record text, in bytes.
struct Span {
    size_t offset = 0;
    size_t length = 0;
};

// Appends to out, in text order, every place where the stored term (padding ignored)
// occurs in text as whole words: the text there folds to the term, and it starts and
// ends at word boundaries. A term as long as an index entry holds may have been cut from
// a longer word, so its end need not be a word's end.
void FindTerm(const WordRule& rule, std::string_view text, std::string_view stored_term, std::vector<Span>& out);

// Han and kana text is indexed by characters and pairs of adjacent characters. A typed
// word of three or more such characters (in term form) is found as two of its pairs: the
// first and the one `distance` positions later, the last pair or, for a word longer than
// max_distance + 2 characters, the pair max_distance on. Nothing for any other text.
struct RunPairTerms {
    std::string first, second;
    int distance = 0;
};
std::optional<RunPairTerms> RunPairs(const WordRule& rule, std::string_view term, int max_distance);

}  // namespace dk::words

// Words and terms of any bytes, in both text forms: the input's first byte chooses the
// rule, the second how many of the rest are a stored term, the others are the text.
// Besides memory errors, it stops when a word span leaves the text, positions go down, a
// term is not in term form, a cut term passes its room or ends inside a character, or the
// highlighter misses a word the index holds where it stands.
#include <cstdlib>

#include "fuzz_support.h"
#include "words/words.h"

namespace {

using namespace dk::words;

void Require(bool holds) {
    if (!holds) std::abort();
}

void CheckWords(const WordRule& rule, std::string_view text) {
    std::vector<Word> words;
    const uint32_t next = SplitWords(rule, text, 1, words);
    uint32_t last = 1;
    for (const Word& w : words) {
        Require(w.length > 0 && w.offset + static_cast<size_t>(w.length) <= text.size());
        Require(w.position >= last && w.position < next);
        last = w.position;
        const std::string folded = FoldTerm(rule, text.substr(w.offset, w.length));
        Require(FoldTerm(rule, folded) == folded);
        const std::string_view term = CutTerm(rule, folded, kTermBytes);
        Require(term.size() <= kTermBytes && folded.compare(0, term.size(), term) == 0);
        if (term.empty()) continue;
        std::vector<Span> spans;
        FindTerm(rule, text, term, spans);
        bool found = false;
        for (const Span& s : spans) {
            Require(s.offset + s.length <= text.size());
            found = found || s.offset == w.offset;
        }
        Require(found);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const WordRule rule{data[0] % 3 == 0 ? TextForm::Cp437 : TextForm::Utf8, data[0] % 3 == 2};
    const size_t term_len = std::min<size_t>(data[1], size - 2);
    const std::string_view term(reinterpret_cast<const char*>(data) + 2, term_len);
    const std::string_view text(reinterpret_cast<const char*>(data) + 2 + term_len, size - 2 - term_len);
    CheckWords(rule, text);
    std::vector<Span> spans;
    FindTerm(rule, text, term, spans);
    for (const Span& s : spans) Require(s.offset + s.length <= text.size());
    Require(ComparePrefix(term, term) == 0);
    if (RunPairs(rule, FoldTerm(rule, term), 9)) Require(rule.form == TextForm::Utf8);
    return 0;
}

// The UTF-8 word rule, through ICU: character classes, case mapping, normalization and the
// word break iterator of the scripts written without blanks between words.
//
// Words are runs of letters, digits and the marks that join them, of any script. Han,
// Hiragana and Katakana text has no blanks and no dictionary the index could trust, so it
// is indexed by characters: every character and every pair of adjacent characters of a run
// is a term, a pair at its first character's position. A run of n characters gives 2n - 1
// postings: about twice one per character (every stretch that fits a term would give
// about seven times). A typed word of one or two such characters is a term; a longer one is
// searched as its first pair within a distance of a later pair (RunPairs): exact for three
// characters within a run, for four also the pairs in the other order, for longer words a
// superset of the records that hold them. Thai, Lao, Khmer and Myanmar runs (also written
// without blanks) are cut into words by ICU's dictionary.
//
// Terms are in capitals by full case folding and mapping (ß and ẞ -> SS, ς -> Σ), in NFC;
// unless the rule keeps accents, the nonspacing marks of Latin, Greek and Cyrillic letters
// are removed (é -> E, ή -> Η, ё -> Е, also й -> И). The marks of other scripts are part of
// their letters (the voicing marks of kana, the vowel signs of Indic scripts) and stay.
#include "words/utf8.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

namespace dk::words::utf8 {

namespace {

constexpr UChar32 kReplacement = 0xFFFD;

bool AsciiAlnum(unsigned char b) { return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z'); }

// The code point at i (invalid bytes as U+FFFD, one byte each); i moves past it.
UChar32 Next(std::string_view text, size_t& i) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t at = static_cast<int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(s, at, static_cast<int32_t>(text.size()), c);
    i = static_cast<size_t>(at);
    return c < 0 ? kReplacement : c;
}

bool IsMark(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; }

// Whether a character belongs to the character before it: a mark, or a Hangul vowel or
// final consonant that composes with the syllable before it.
bool JoinsPrevious(UChar32 c) {
    if (IsMark(c)) return true;
    const auto hst = u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE);
    return hst == U_HST_VOWEL_JAMO || hst == U_HST_TRAILING_JAMO;
}
bool IsLetterOrDigit(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_ND_MASK | U_GC_NL_MASK)) != 0; }

bool IsRunScript(UChar32 c) {
    constexpr UChar32 kFirstRunBlock = 0x2E80;  // no Han, Hiragana or Katakana character lies below
    return c >= kFirstRunBlock && (uscript_hasScript(c, USCRIPT_HAN) || uscript_hasScript(c, USCRIPT_HIRAGANA) ||
           uscript_hasScript(c, USCRIPT_KATAKANA));
}

bool IsComplex(UChar32 c) {
    return u_getIntPropertyValue(c, UCHAR_LINE_BREAK) == U_LB_COMPLEX_CONTEXT;
}

// What a character begins: nothing, a word, a character of a run indexed by characters,
// or text that ICU's dictionary cuts into words.
enum class Kind { None, Word, Run, Complex };

Kind KindOf(UChar32 c) {
    if (c < 0x80) return AsciiAlnum(static_cast<unsigned char>(c)) ? Kind::Word : Kind::None;
    if (!IsLetterOrDigit(c)) return Kind::None;
    if (IsRunScript(c)) return Kind::Run;
    if (IsComplex(c)) return Kind::Complex;
    return Kind::Word;
}

// One character with the characters that join it: [start, end) of the text.
struct Cluster {
    size_t start, end;
    Kind kind;
};

// The cluster at i (its marks included); i moves past it.
Cluster NextCluster(std::string_view text, size_t& i) {
    const size_t start = i;
    const UChar32 c = Next(text, i);
    const Kind kind = KindOf(c);
    while (i < text.size() && static_cast<uint8_t>(text[i]) >= 0x80) {
        size_t j = i;
        if (!JoinsPrevious(Next(text, j))) break;
        i = j;
    }
    return {start, i, kind};
}

icu::BreakIterator* WordBreaker() {
    thread_local std::unique_ptr<icu::BreakIterator> breaker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> b(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) b.reset();
        return b;
    }();
    return breaker.get();
}

// The words of a run of complex-context text, by ICU's dictionary; the whole run is one
// word when no breaker can be made.
void SplitComplex(std::string_view text, size_t from, size_t to, uint32_t& position, std::vector<Word>& out) {
    icu::BreakIterator* breaker = WordBreaker();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = breaker ? utext_openUTF8(nullptr, text.data() + from, static_cast<int64_t>(to - from), &status) : nullptr;
    if (!breaker || !ut || U_FAILURE(status)) {
        if (ut) utext_close(ut);
        out.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(to - from), position++});
        return;
    }
    breaker->setText(ut, status);
    int32_t start = breaker->first();
    for (int32_t end = breaker->next(); end != icu::BreakIterator::DONE; start = end, end = breaker->next()) {
        if (breaker->getRuleStatus() == UBRK_WORD_NONE) continue;
        out.push_back({static_cast<uint32_t>(from + static_cast<size_t>(start)), static_cast<uint32_t>(end - start), position++});
    }
    utext_close(ut);
}

// A run indexed by characters: every character and every pair of adjacent ones.
void SplitRun(const std::vector<Cluster>& run, uint32_t& position, std::vector<Word>& out) {
    for (size_t k = 0; k < run.size(); ++k) {
        const auto at = static_cast<uint32_t>(run[k].start);
        out.push_back({at, static_cast<uint32_t>(run[k].end - run[k].start), position});
        if (k + 1 < run.size()) out.push_back({at, static_cast<uint32_t>(run[k + 1].end - run[k].start), position});
        ++position;
    }
}

bool AllAscii(std::string_view text) {
    for (char ch : text)
        if (static_cast<uint8_t>(ch) >= 0x80) return false;
    return true;
}

bool MarksAreAccents(UScriptCode base) {
    return base == USCRIPT_LATIN || base == USCRIPT_GREEK || base == USCRIPT_CYRILLIC;
}

// Removes the nonspacing marks that are accents of Latin, Greek and Cyrillic letters from
// decomposed text.
icu::UnicodeString WithoutAccents(const icu::UnicodeString& nfd) {
    icu::UnicodeString out;
    UScriptCode base = USCRIPT_COMMON;
    for (int32_t i = 0; i < nfd.length();) {
        const UChar32 c = nfd.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK) {
            if (MarksAreAccents(base)) continue;
        } else {
            UErrorCode status = U_ZERO_ERROR;
            base = uscript_getScript(c, &status);
        }
        out.append(c);
    }
    return out;
}

// Case mapping and normalization of text that is not all ASCII.
void FoldByIcu(std::string_view text, bool keep_accents, std::string& out) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.foldCase().toUpper(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
        if (!keep_accents) s = WithoutAccents(nfd->normalize(s, status));
        if (U_SUCCESS(status)) s = nfc->normalize(s, status);
    }
    out.clear();
    s.toUTF8String(out);
}

// The fold of one character by the whole-text path, when folding any text of such
// characters character by character gives the same: case folding and mapping are free of
// context (root locale); the character's decomposition begins with a starter that is not a
// mark, so neither reordering nor accent removal reaches across characters; and its fold is
// one character that quick-checks as NFC with combining class 0, so joining such folds
// leaves NFC text. kSlow otherwise.
constexpr uint32_t kSlow = 0xFFFFFFFF;

uint32_t CharacterFold(UChar32 c, bool keep_accents) {
    if (u_getCombiningClass(c) != 0 || IsMark(c)) return kSlow;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return kSlow;
    icu::UnicodeString mapped(c);
    mapped.foldCase().toUpper(icu::Locale::getRoot());
    const icu::UnicodeString decomposed = nfd->normalize(mapped, status);
    if (U_FAILURE(status) || decomposed.isEmpty()) return kSlow;
    const UChar32 lead = decomposed.char32At(0);
    if (u_getCombiningClass(lead) != 0 || u_charType(lead) == U_NON_SPACING_MARK) return kSlow;
    std::string character, folded;
    FoldByIcu(icu::UnicodeString(c).toUTF8String(character), keep_accents, folded);
    size_t i = 0;
    const UChar32 f = Next(folded, i);
    if (i != folded.size() || f == kReplacement || u_getCombiningClass(f) != 0) return kSlow;
    if (u_getIntPropertyValue(f, UCHAR_NFC_QUICK_CHECK) != UNORM_YES) return kSlow;
    return static_cast<uint32_t>(f);
}

// Folds text of characters of the basic plane whose folds join (CharacterFold), each
// worked out once per thread; false, leaving out unspecified, when a character is not such.
bool FoldByCharacters(std::string_view text, bool keep_accents, std::string& out) {
    constexpr uint32_t kUnknown = 0;  // no character below 0x80 comes here alone, none folds to NUL
    constexpr size_t kPlane = 0x10000;
    thread_local std::array<std::vector<uint32_t>, 2> folds;
    auto& fold = folds[keep_accents ? 1 : 0];
    if (fold.empty()) fold.assign(kPlane, kUnknown);
    out.clear();
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(s, at, length, c);
        if (c < 0 || static_cast<size_t>(c) >= kPlane) return false;
        uint32_t& f = fold[static_cast<size_t>(c)];
        if (f == kUnknown) f = CharacterFold(c, keep_accents);
        if (f == kSlow) return false;
        char bytes[U8_MAX_LENGTH];
        int32_t n = 0;
        U8_APPEND_UNSAFE(bytes, n, static_cast<UChar32>(f));
        out.append(bytes, static_cast<size_t>(n));
    }
    return true;
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

uint32_t SplitWords(std::string_view text, uint32_t position, std::vector<Word>& out) {
    thread_local std::vector<Cluster> run;
    run.clear();
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80 && !AsciiAlnum(b)) {
            ++i;
            continue;
        }
        if (b < 0x80) {
            // A word of ASCII letters and digits, unless a character beyond ASCII goes on.
            size_t j = i + 1;
            while (j < text.size() && AsciiAlnum(static_cast<unsigned char>(text[j]))) ++j;
            if (j == text.size() || static_cast<unsigned char>(text[j]) < 0x80) {
                out.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(j - i), position++});
                i = j;
                continue;
            }
        }
        Cluster first = NextCluster(text, i);
        if (first.kind == Kind::None) continue;
        // The run of clusters of the same kind from here.
        run.assign(1, first);
        size_t j = i;
        while (j < text.size()) {
            size_t k = j;
            const Cluster c = NextCluster(text, k);
            if (c.kind != first.kind) break;
            run.push_back(c);
            j = k;
        }
        i = j;
        const size_t from = first.start, to = run.back().end;
        switch (first.kind) {
            case Kind::Word: out.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(to - from), position++}); break;
            case Kind::Run: SplitRun(run, position, out); break;
            case Kind::Complex: SplitComplex(text, from, to, position, out); break;
            case Kind::None: break;
        }
    }
    return position;
}

void FoldTerm(std::string_view text, bool keep_accents, std::string& out) {
    if (AllAscii(text)) {
        out.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
        return;
    }
    if (FoldByCharacters(text, keep_accents, out)) return;
    // Words repeat: the folds of the words met last are kept, so that most words cost one
    // look-up instead of case mapping and two normalizations.
    constexpr size_t kCachedLength = 64, kCachedWords = 1 << 16;
    thread_local std::array<std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>, 2> cache;
    auto& known = cache[keep_accents ? 1 : 0];
    const bool cached = text.size() <= kCachedLength;
    if (cached) {
        if (const auto it = known.find(text); it != known.end()) {
            out = it->second;
            return;
        }
    }
    FoldByIcu(text, keep_accents, out);
    if (cached) {
        if (known.size() >= kCachedWords) known.clear();
        known.emplace(text, out);
    }
}

void FoldTermByIcu(std::string_view text, bool keep_accents, std::string& out) { FoldByIcu(text, keep_accents, out); }

size_t CutLength(std::string_view term, size_t max_bytes) {
    if (term.size() <= max_bytes) return term.size();
    const auto continuation = [&](size_t at) { return (static_cast<uint8_t>(term[at]) & 0xC0) == 0x80; };
    // Back to the start of a character (at most three bytes), and then, within the slack,
    // before the characters that join the one before the cut.
    size_t cut = max_bytes;
    for (int k = 0; k < 3 && cut > 0 && continuation(cut); ++k) --cut;
    const size_t floor = max_bytes > kCutSlack ? max_bytes - kCutSlack : 0;
    for (size_t keep = cut; keep > 0 && keep >= floor;) {
        size_t at = keep;
        if (!JoinsPrevious(Next(term, at))) return keep;
        do --keep;
        while (keep > 0 && continuation(keep));
    }
    return cut;
}

void FindTerm(std::string_view text, std::string_view term, bool may_be_cut, bool keep_accents, std::vector<Span>& out) {
    if (term.empty()) return;
    // Where words start and end, by the word rule.
    thread_local std::vector<Word> words;
    thread_local std::vector<uint8_t> edge;  // bit 1: a word starts here, bit 2: one ends here
    words.clear();
    SplitWords(text, 0, words);
    edge.assign(text.size() + 1, 0);
    for (const Word& w : words) {
        edge[w.offset] |= 1;
        edge[w.offset + w.length] |= 2;
    }
    // The text folded cluster by cluster, with where each cluster's fold begins.
    thread_local std::string folded, piece;
    thread_local std::vector<std::pair<size_t, size_t>> starts;  // (text offset, folded offset)
    folded.clear();
    starts.clear();
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        // ASCII that is neither letter nor digit stands alone, as SplitWords skips it byte
        // by byte: a character after it that joins the one before (a Hangul final
        // consonant) then begins a cluster of its own, as it begins a word there.
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80 && !AsciiAlnum(b))
            ++i;
        else
            NextCluster(text, i);
        starts.emplace_back(at, folded.size());
        FoldTerm(text.substr(at, i - at), keep_accents, piece);
        folded += piece;
    }
    starts.emplace_back(text.size(), folded.size());
    for (size_t c = 0; c + 1 < starts.size(); ++c) {
        const auto [at, f] = starts[c];
        if (!(edge[at] & 1) || folded.compare(f, term.size(), term) != 0) continue;
        // The match ends where a cluster's fold ends; a cut term may end inside one, and
        // then the whole cluster is taken.
        size_t e = c + 1;
        while (e < starts.size() && starts[e].second < f + term.size()) ++e;
        if (e == starts.size()) continue;
        const bool inside = starts[e].second != f + term.size();
        const size_t end = starts[e].first;
        if (!may_be_cut && (inside || !(edge[end] & 2))) continue;
        out.push_back({at, end - at});
    }
}

std::optional<RunPairTerms> RunPairs(std::string_view term, int max_distance) {
    std::vector<Cluster> run;
    for (size_t i = 0; i < term.size();) {
        const Cluster c = NextCluster(term, i);
        if (c.kind != Kind::Run) return std::nullopt;
        run.push_back(c);
    }
    if (run.size() < 3 || max_distance < 1) return std::nullopt;
    const size_t d = std::min(run.size() - 2, static_cast<size_t>(max_distance));
    const auto pair = [&](size_t k) { return std::string(term.substr(run[k].start, run[k + 1].end - run[k].start)); };
    return RunPairTerms{pair(0), pair(d), static_cast<int>(d)};
}

}  // namespace dk::words::utf8

// Words and terms of code page 437 text: the word rule, the term form, prefix comparison
// and where a term occurs, and that the index's words and the highlighter agree.
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <random>

#include "platform/cp437.h"
#include "words/words.h"

namespace {

using namespace dk::words;

// Checks how code page 437 text becomes index terms and how those terms are found again.
// SplitWords cuts text into spans with positions, FoldTerm and CutTerm turn a word into the stored
// term, and FindTerm locates a term in the text. Split and Found wrap the first and last of these,
// so that expected results can be written as plain lists. The closing random test joins all the
// steps. The default WordRule selects the code page 437 rule.
const WordRule kCp437{};

struct Spelled {
    std::string text;
    uint32_t position;
    bool operator==(const Spelled&) const = default;
};

// Positions start at first, and each word's bytes are copied out, so the result does not depend on
// text staying alive.
std::vector<Spelled> Split(std::string_view text, uint32_t first = 1) {
    std::vector<Word> words;
    SplitWords(kCp437, text, first, words);
    std::vector<Spelled> out;
    for (const Word& w : words) out.push_back({std::string(text.substr(w.offset, w.length)), w.position});
    return out;
}

// Gives only the start offsets; the length of each match is checked here against the term without
// its padding blanks.
std::vector<size_t> Found(std::string_view text, std::string_view term) {
    std::vector<Span> spans;
    FindTerm(kCp437, text, term, spans);
    std::vector<size_t> at;
    for (const Span& s : spans) {
        EXPECT_EQ(s.length, TermCore(term).size());
        at.push_back(s.offset);
    }
    return at;
}

// The literals are split after some escapes because a following b, c or f would be read as another
// hex digit. The explicit length 16 keeps the embedded zero byte; it covers 15 written bytes and
// the terminating zero, which adds no word.
TEST(Cp437Words, WordsAreRunsOfLettersAndDigitsWithTheirPositions) {
    EXPECT_EQ(Split("Heart, sweet-heart\x82s (1994)"),
              (std::vector<Spelled>{{"Heart", 1}, {"sweet", 2}, {"heart\x82s", 3}, {"1994", 4}}));
    // Box drawing, the block and paragraph marks, zero bytes and markers separate words;
    // the letters of the code page (\xe0 alpha, \xe5 sigma) belong to them.
    EXPECT_EQ(Split(std::string("a\xb3" "b\xdb" "c\xff" "d\0e\x01" "f \xe0\xe5g", 16), 7),
              (std::vector<Spelled>{{"a", 7}, {"b", 8}, {"c", 9}, {"d", 10}, {"e", 11}, {"f", 12}, {"\xe0\xe5g", 13}}));
    std::vector<Word> none;
    // The return value is the next free position: 5 when no word was found, 5 + 2 = 7 after two.
    EXPECT_EQ(SplitWords(kCp437, " ,;\xb3 ", 5, none), 5u);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(SplitWords(kCp437, "one two", 5, none), 7u);
}

TEST(Cp437Words, CapitalsAreTheUnicodeCapitalsTheCodePageHas) {
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    // towupper follows LC_CTYPE, so the test needs a Unicode locale and puts the old one back at
    // the end.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    for (int b = 0; b < 256; ++b) {
        const char32_t u = plat::cp437_to_unicode(static_cast<uint8_t>(b));
        const auto cap = plat::unicode_to_cp437(static_cast<char32_t>(std::towupper(static_cast<wint_t>(u))));
        // A control byte, or a byte whose capital the code page lacks, is its own capital.
        const int expect = (b >= 0x20 && cap) ? *cap : b;
        EXPECT_EQ(Cp437Upper(static_cast<uint8_t>(b)), expect) << "byte " << b;
        // The small letter of a capital is the one byte whose capital it is.
        const uint8_t small = Cp437Lower(static_cast<uint8_t>(b));
        EXPECT_TRUE(small == b || Cp437Upper(small) == b) << "byte " << b;
        // Cp437Lower can give just one byte, so no third byte may share the capital b.
        for (int other = 0; other < 256; ++other)
            if (other != b && other != small && Cp437Upper(static_cast<uint8_t>(other)) == b)
                ADD_FAILURE() << "byte " << other << " also has the capital " << b;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437Words, TermFormAndComparison) {
    // Letters beyond ASCII fold too: 0x82 to 0x90, 0xa4 to 0xa5, 0xe5 to 0xe4. Blanks and the
    // comma stay.
    EXPECT_EQ(FoldTerm(kCp437, "caf\x82 au lait, \xa4o\xe5"), "CAF\x90 AU LAIT, \xa5O\xe4");
    std::string into = "old and longer";
    FoldTermInto(kCp437, "x1", into);
    EXPECT_EQ(into, "X1");
    EXPECT_EQ(CutTerm(kCp437, "ABCDEF", 4), "ABCD");
    EXPECT_EQ(CutTerm(kCp437, "AB", 4), "AB");
    EXPECT_EQ(TermCore("   1994  "), "1994");
    EXPECT_EQ(TermCore("   "), "");

    struct Case {
        const char* stored;
        const char* typed;
        int sign;
    };
    // Zero means that the stored term begins with the typed one, so an empty prefix matches
    // anything, while a stored term shorter than the typed one sorts before it. CAF\x90 after CAFE
    // needs bytes compared as unsigned; as a signed char 0x90 would be negative.
    for (const Case& c : {Case{"HEART", "HE", 0}, Case{"HEART", "HEART", 0}, Case{"HE", "HEART", -1},
                          Case{"HEART", "HF", -1}, Case{"HEART", "HA", 1}, Case{"CAF\x90", "CAFE", 1},
                          Case{"ANY", "", 0}}) {
        const int r = ComparePrefix(c.stored, c.typed);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.stored << " / " << c.typed;
    }
}

TEST(Cp437Words, WhereATermOccurs) {
    struct Case {
        const char* name;
        std::string text;
        std::string term;
        std::vector<size_t> at;
    };
    // Exactly as long as a term can be, so a match may run on into a longer word. The second match
    // is at 26: 23 bytes of X, then YZ and a blank.
    const std::string cut(kTermBytes, 'X');
    const Case cases[] = {
        {"whole words, any case", "Heart, HEART; hearts sweetheart heart", "HEART", {0, 7, 32}},
        {"a letter of the code page continues the word", "heart\x82 heart\x82s", "HEART", {}},
        {"code page letters fold as the index folds them", "caf\x82, Caf\x82. CAF\x90", "CAF\x90", {0, 6, 12}},
        {"the word starts after a letter of the code page only", "se\xa4or or", "OR", {6}},
        {"box drawing, zero bytes and paragraph marks end words", std::string("ab\xb3" "ab\0ab\xff" "ab", 11), "AB",
         {0, 3, 6, 9}},
        {"a padded number", "(1994) 19945 x1994", "   1994 ", {1}},
        {"a term of several words", "Alpha beta, alphabet", "ALPHA BETA", {0}},
        {"a term as long as an entry holds was cut from a longer word", cut + "YZ " + cut, cut, {0, 26}},
        {"no term", "text", "   ", {}},
        {"text shorter than the term", "he", "HEART", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Found(c.text, c.term), c.at) << c.name;
}

// Every word the index makes of a text, cut and folded as the builder files it, is found
// by the highlighter where the word stands: what a search finds, the display highlights.
TEST(Cp437Words, TheHighlighterFindsEveryWordTheIndexHolds) {
    // A fixed seed, with plain remainders instead of a library distribution, gives the same texts
    // on every run and platform.
    std::mt19937 gen(7);
    // The length 20 covers the written bytes; the zero byte is appended separately as the 21st
    // choice.
    const std::string alphabet = std::string("aAzZ09 ,.-\x82\x90\xa4\xa5\xe5\xe4\xb3\xdb\xff\x01", 20) + '\0';
    for (int round = 0; round < 500; ++round) {
        std::string text;
        const size_t n = gen() % 60;
        for (size_t i = 0; i < n; ++i) text += alphabet[gen() % alphabet.size()];
        if (round % 50 == 0) text += std::string(30, 'q');  // a word longer than a term
        std::vector<Word> words;
        SplitWords(kCp437, text, 1, words);
        for (const Word& w : words) {
            // Fold first, then cut, so the length limit applies to the folded form. The 30 added
            // q's exceed it and exercise the match of a cut term.
            const std::string term(CutTerm(kCp437, FoldTerm(kCp437, text.substr(w.offset, w.length)), kTermBytes));
            const std::vector<size_t> at = Found(text, term);
            // The same term may occur elsewhere in the text as well, so only this word's own
            // offset has to be among the matches.
            EXPECT_NE(std::find(at.begin(), at.end(), w.offset), at.end()) << "term " << term;
        }
    }
}

}  // namespace

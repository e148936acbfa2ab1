// Words and terms of UTF-8 text: case and accent folding in several scripts, words of any
// script, Han and kana runs by characters, cutting between characters, and highlighting
// folded matches as byte spans of the record text.
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include "words/utf8.h"
#include "words/words.h"

namespace {

using namespace dk::words;

const WordRule kUtf8{TextForm::Utf8, false};
const WordRule kUtf8Accents{TextForm::Utf8, true};

std::vector<std::pair<std::string, uint32_t>> Split(std::string_view text) {
    std::vector<Word> words;
    SplitWords(kUtf8, text, 1, words);
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const Word& w : words) out.emplace_back(std::string(text.substr(w.offset, w.length)), w.position);
    return out;
}

std::vector<std::string> Found(std::string_view text, std::string_view term, const WordRule& rule = kUtf8) {
    std::vector<Span> spans;
    FindTerm(rule, text, term, spans);
    std::vector<std::string> out;
    for (const Span& s : spans) out.emplace_back(text.substr(s.offset, s.length));
    return out;
}

TEST(Utf8Words, FoldingCaseAccentsAndScripts) {
    struct Case {
        const char* typed;
        const char* term;
    };
    const Case cases[] = {
        {"москва", "МОСКВА"}, {"МОСКВА", "МОСКВА"}, {"Москва", "МОСКВА"},
        {"creme", "CREME"}, {"Crème", "CREME"}, {"crème", "CREME"},
        {"αθηνα", "ΑΘΗΝΑ"}, {"Αθήνα", "ΑΘΗΝΑ"},
        {"straße", "STRASSE"}, {"STRAẞE", "STRASSE"}, {"ﬁn", "FIN"}, {"σοφός", "ΣΟΦΟΣ"}, {"łódź", "ŁODZ"}, {"ёлка", "ЕЛКА"},
        {"Cre\xCC\x80me", "CREME"},              // a decomposed accent
        {"ガンダム", "ガンダム"},                  // the voicing marks of kana are not accents
        {"東京", "東京"}, {"hello world", "HELLO WORLD"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FoldTerm(kUtf8, c.typed), c.term) << c.typed;
    // Kept accents: capitals, composed (NFC), accents distinct.
    EXPECT_EQ(FoldTerm(kUtf8Accents, "Crème"), "CRÈME");
    EXPECT_EQ(FoldTerm(kUtf8Accents, "Cre\xCC\x80me"), "CRÈME");
    EXPECT_EQ(FoldTerm(kUtf8Accents, "αθήνα"), "ΑΘΉΝΑ");
    EXPECT_NE(FoldTerm(kUtf8Accents, "creme"), FoldTerm(kUtf8Accents, "crème"));
    // Folding a term again changes nothing; invalid UTF-8 becomes U+FFFD.
    for (const Case& c : cases) EXPECT_EQ(FoldTerm(kUtf8, c.term), c.term);
    EXPECT_EQ(FoldTerm(kUtf8, "a\xFF" "b"), "A\xEF\xBF\xBD" "B");
}

// Folding takes shortcuts (ASCII, character by character, remembered words); each must give
// what case mapping and normalization of the whole text by ICU give, with accents removed
// or kept, the first time a word is met and again.
TEST(Utf8Words, ShortcutsFoldAsTheWholeTextPath) {
    const char* samples[] = {
        "Москва", "ёлка", "Йогурт", "Αθήνα", "σοφός", "ΣΟΦΟΣ", "ΐ", "ᾳ", "ᾼ", "Crème", "Cre\xCC\x80me", "łódź", "ŁÓDŹ",
        "straße", "STRAẞE", "ﬁn", "ﬀ", "İstanbul", "ıi", "ǅ", "Ǆ", "東京", "ガンダム", "ｶﾞﾝﾀﾞﾑ", "ひらがな", "한국어", "한국",
        "\xE1\x84\x92\xE1\x85\xA1", "Ω", "Å", "ǰ", "ŉ", "µ", "ſ", "ﬃ", "Ⅻ", "①", "ｆｕｌｌ", "हिन्दी", "ไทย", "a\xCC\xA3\xCC\x81",
        "é\xCC\xA3", "a\xFF" "b", "\xF0\xA0\x80\x8B", "x\xE2\x80\x8Dy", "Ǳ", "ϐ", "ϑ", "ẞß", "ꭰ", "Ꭰ",
    };
    std::string fast, full;
    for (const bool keep_accents : {false, true})
        for (int round = 0; round < 2; ++round)
            for (const char* text : samples) {
                utf8::FoldTerm(text, keep_accents, fast);
                utf8::FoldTermByIcu(text, keep_accents, full);
                EXPECT_EQ(fast, full) << text << (keep_accents ? " (accents kept)" : "");
            }
}

// Every character of the basic plane, alone and beside a letter, an accent and a final
// consonant of Hangul: the character-by-character fold agrees with the whole-text one.
TEST(Utf8Words, EveryCharacterFoldsAsTheWholeTextPath) {
    const std::string neighbours[] = {"a", "\xCC\x81", "\xE1\x86\xA8"};
    std::string fast, full, one, text;
    for (UChar32 c = 0x80; c < 0x10000; ++c) {
        if (U_IS_SURROGATE(c)) continue;
        one.clear();
        icu::UnicodeString(c).toUTF8String(one);
        for (const bool keep_accents : {false, true})
            for (const std::string& n : neighbours)
                for (const std::string& t : {one, one + n, n + one}) {
                    utf8::FoldTerm(t, keep_accents, fast);
                    utf8::FoldTermByIcu(t, keep_accents, full);
                    ASSERT_EQ(fast, full) << "U+" << std::hex << c << (keep_accents ? " (accents kept)" : "");
                }
    }
}

TEST(Utf8Words, WordsOfEveryScript) {
    using W = std::vector<std::pair<std::string, uint32_t>>;
    EXPECT_EQ(Split("Crème brûlée, l'été 1994!"), (W{{"Crème", 1}, {"brûlée", 2}, {"l", 3}, {"été", 4}, {"1994", 5}}));
    EXPECT_EQ(Split("Αθήνα — σπίτι."), (W{{"Αθήνα", 1}, {"σπίτι", 2}}));
    EXPECT_EQ(Split("«Москва» и Санкт-Петербург"), (W{{"Москва", 1}, {"и", 2}, {"Санкт", 3}, {"Петербург", 4}}));
    EXPECT_EQ(Split("Cre\xCC\x80me"), (W{{"Cre\xCC\x80me", 1}}));  // a mark joins its letter
    // Han and kana: every character and every adjacent pair, a pair at its first
    // character's position; Latin words around them take the next positions.
    EXPECT_EQ(Split("in 東京都 now"),
              (W{{"in", 1}, {"東", 2}, {"東京", 2}, {"京", 3}, {"京都", 3}, {"都", 4}, {"now", 5}}));
    EXPECT_EQ(Split("ガンダム"), (W{{"ガ", 1}, {"ガン", 1}, {"ン", 2}, {"ンダ", 2}, {"ダ", 3}, {"ダム", 3}, {"ム", 4}}));
    // Thai has no blanks: ICU's dictionary cuts it into words.
    const auto thai = Split("ภาษาไทย");
    EXPECT_EQ(thai.size(), 2u);
    if (thai.size() == 2) {
        EXPECT_EQ(thai[0].first + thai[1].first, "ภาษาไทย");
    }
    // Hangul written as conjoining letters is one character, as its composed syllable.
    EXPECT_EQ(Split("\u1100\u1161\u11a8 \uac01"), (W{{"\u1100\u1161\u11a8", 1}, {"\uac01", 2}}));
    EXPECT_EQ(FoldTerm(kUtf8, "\u1100\u1161\u11a8"), "\uac01");
    EXPECT_EQ(Found("\u1100\u1161\u11a8 \uac01", "\uac01").size(), 2u);
    // Invalid bytes and symbols are no words.
    EXPECT_EQ(Split("\xFF\xFE ★ ab"), (W{{"ab", 1}}));
    std::vector<Word> none;
    EXPECT_EQ(SplitWords(kUtf8, " — ", 9, none), 9u);
}

TEST(Utf8Words, ASCIITextSplitsAsInCodePage437) {
    const std::string text = "Heart, sweet-heart's (1994) x_y a.b";
    std::vector<Word> a, b;
    SplitWords(kUtf8, text, 1, a);
    SplitWords(WordRule{}, text, 1, b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].offset, b[i].offset);
        EXPECT_EQ(a[i].length, b[i].length);
        EXPECT_EQ(a[i].position, b[i].position);
    }
}

TEST(Utf8Words, TermsAreCutBetweenCharacters) {
    EXPECT_EQ(CutTerm(kUtf8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", kTermBytes), "ABCDEFGHIJKLMNOPQRSTUVW");
    // Twelve two-byte letters: 23 bytes end inside the twelfth.
    EXPECT_EQ(CutTerm(kUtf8, "ДДДДДДДДДДДД", kTermBytes), "ДДДДДДДДДДД");
    // A mark stays with its letter: the cut goes before the letter.
    EXPECT_EQ(CutTerm(kUtf8Accents, "ABCDEFGHIJKLMNOPQRSTUV" "E\xCC\x80" "X", kTermBytes), "ABCDEFGHIJKLMNOPQRSTUV");
    EXPECT_EQ(CutTerm(kUtf8, "東京", kTermBytes), "東京");
    EXPECT_LT(ComparePrefix("МОСКВА", "МОСКВБ"), 0);
    EXPECT_EQ(ComparePrefix("МОСКВА", "МОС"), 0);
    EXPECT_GT(ComparePrefix("Я", "A"), 0);  // code point order of UTF-8 bytes
}

TEST(Utf8Words, HighlightingFindsFoldedMatches) {
    EXPECT_EQ(Found("В Москве, Москва и МОСКВА; москвах", "МОСКВА"), (std::vector<std::string>{"Москва", "МОСКВА"}));
    EXPECT_EQ(Found("Crème, creme, CRÈME, Cre\xCC\x80me crèmes", "CREME"),
              (std::vector<std::string>{"Crème", "creme", "CRÈME", "Cre\xCC\x80me"}));
    EXPECT_EQ(Found("Crème, creme", "CRÈME", kUtf8Accents), (std::vector<std::string>{"Crème"}));
    EXPECT_EQ(Found("Die Straße, die STRASSE, STRAẞE", "STRASSE"), (std::vector<std::string>{"Straße", "STRASSE", "STRAẞE"}));
    EXPECT_EQ(Found("Αθήνα και αθηνα", "ΑΘΗΝΑ"), (std::vector<std::string>{"Αθήνα", "αθηνα"}));
    EXPECT_EQ(Found("東京都に住む", "京都"), (std::vector<std::string>{"京都"}));
    EXPECT_EQ(Found("東京都に住む", "京"), (std::vector<std::string>{"京"}));
    EXPECT_EQ(Found("a new york city", "NEW YORK"), (std::vector<std::string>{"new york"}));
    // A term as long as an entry holds may be the start of a longer word.
    const std::string longword = "ДДДДДДДДДДДДДД";
    EXPECT_EQ(Found(longword, std::string(CutTerm(kUtf8, longword, kTermBytes))), (std::vector<std::string>{"ДДДДДДДДДДД"}));
}

TEST(Utf8Words, HanWordsLongerThanAPairAreFoundByTwoPairs) {
    EXPECT_FALSE(RunPairs(kUtf8, "東京", 9));
    EXPECT_FALSE(RunPairs(kUtf8, "東京X", 9));
    EXPECT_FALSE(RunPairs(kUtf8, "MOSKVA", 9));
    EXPECT_FALSE(RunPairs(WordRule{}, "ABC", 9));
    const auto three = RunPairs(kUtf8, "東京都", 9);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->first, "東京");
    EXPECT_EQ(three->second, "京都");
    EXPECT_EQ(three->distance, 1);
    const auto kana = RunPairs(kUtf8, "コンピューター", 3);
    ASSERT_TRUE(kana);
    EXPECT_EQ(kana->first, "コン");
    EXPECT_EQ(kana->second, "ュー");
    EXPECT_EQ(kana->distance, 3);
    // The pairs stand that far apart among the words the index makes of the text.
    std::vector<Word> words;
    SplitWords(kUtf8, "東京都", 1, words);
    uint32_t at_first = 0, at_second = 0;
    for (const Word& w : words) {
        const std::string_view t = std::string_view("東京都").substr(w.offset, w.length);
        if (t == three->first) at_first = w.position;
        if (t == three->second) at_second = w.position;
    }
    EXPECT_EQ(at_second - at_first, 1u);
}

// Every term the index makes of a text is found by the highlighter where its word stands.
TEST(Utf8Words, TheHighlighterFindsEveryWordTheIndexHolds) {
    const std::string texts[] = {
        "e\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81x and more",
        "Москва — столица России; Crème brûlée, STRAẞE und Straße.",
        "Αθήνα, σπίτι· ΣΠΊΤΙ ηλιος. 東京都に住むガンダム。ภาษาไทย",
        "Cre\xCC\x80me e\xCC\x81t\xCC\x81 ДДДДДДДДДДДДДДДД abcdefghijklmnopqrstuvwxyz",
    };
    for (const WordRule& rule : {kUtf8, kUtf8Accents})
        for (const std::string& text : texts) {
            std::vector<Word> words;
            SplitWords(rule, text, 1, words);
            for (const Word& w : words) {
                const std::string term(CutTerm(rule, FoldTerm(rule, text.substr(w.offset, w.length)), kTermBytes));
                std::vector<Span> spans;
                FindTerm(rule, text, term, spans);
                bool found = false;
                for (const Span& s : spans) found = found || s.offset == w.offset;
                EXPECT_TRUE(found) << "term " << term << " of " << text.substr(w.offset, w.length);
            }
        }
}

}  // namespace

/*
 * Places the term window on the first term not below a given text. The directory records pick a
 * pair of neighbouring blocks, then the entries of that pair are scanned in memory, both by
 * CompareTerm. An index of a type that is not searched lands on its first term instead.
 * OpenTermWindow must have filled the directory and the window before.
 */
#include <charconv>
#include <cctype>

#include "query/termwindow.h"
#include "words/words.h"

namespace dk {

namespace {

// A decimal number as the start of a text: leading blanks skipped, an optional sign,
// digits with an optional point and exponent; the conversion stops at the first character
// that cannot continue the number (no number at all is 0).
long double NumberValue(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    const size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        return i - from;
    };
    size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        const size_t mark = i++;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // An exponent mark without digits is given back, so "12e" reads as 12.
        if (digits() == 0) i = mark;
    }
    size_t from = start;
    // from_chars accepts a minus sign but no plus sign.
    if (s[from] == '+') ++from;
    long double v = 0;
    std::from_chars(s.data() + from, s.data() + i, v);
    return v;
}

}  // namespace

int CompareTerm(std::string_view term, std::string_view text) {
    if (TW.type == '1') {
        const long double a = NumberValue(term), b = NumberValue(text);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    return words::ComparePrefix(term, text);
}

namespace {

bool Searched() { return TW.type == '1' || TW.type == '3'; }

}  // namespace

Locate LocateTerm(std::string_view text) {
    const int32_t n = TW.num_blocks;
    int32_t k = 0;
    if (Searched()) {
        while (k <= n && CompareTerm(TermText(LV1Info[static_cast<size_t>(k)].Term, 26), text) < 0) ++k;
        if (k > n) return Locate::Beyond;
    }
    // Record k is the first not below the text, so the term sought lies in block k - 1 or opens
    // block k; stepping back one holds both. With 5 blocks, k = 3 reads blocks 2 and 3, and k = 5
    // becomes 3, the last pair.
    if (k == n) k = n - 1;
    if (k != 0) --k;

    int32_t first = 0;
    if (n > 2) {
        int32_t count = 2 * TW.top;
        if (k >= n - 2) {
            k = n - 2;
            count = TW.top + TW.end;
        }
        if (!ReadTermEntries(LV1Info[static_cast<size_t>(k)].Addr, count, LV2Info.data()))
            return Locate::Failed;
        TW.terms_in_mem = count;
        first = k * TW.top;
    }

    int32_t i = 0;
    if (Searched()) {
        while (i < TW.terms_in_mem &&
               CompareTerm(TermText(LV2Info[static_cast<size_t>(i)].Term, 24), text) < 0)
            ++i;
        if (i == TW.terms_in_mem) i = TW.terms_in_mem - 1;
    }
    // Found does not promise an equal term: the caller has to compare the entry at termnum.
    TW.termnum = i;
    TW.cur_term = first + i;
    return Locate::Found;
}

}  // namespace dk

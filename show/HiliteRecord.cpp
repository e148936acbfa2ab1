/*
 * Marks the query's terms in a record by overwriting the first character of a match with a small
 * marker number, and puts the characters back again. HiliteChar holds the character behind a
 * marker and HiliteLen the length of a set's term. Restoring reads the present HiliteChar, so
 * markers have to come out before other search terms replace its entries.
 */
#include <cctype>

#include "show/show.h"

namespace dk {

namespace {

bool AsciiAlnum(uint8_t b) { return b < 0x80 && std::isalnum(b); }
uint8_t AsciiUpper(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b; }
uint8_t AsciiLower(uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 32) : b; }
bool WordEnd(uint8_t b) {
    return b == ' ' || (b >= '\t' && b <= '\r') || (b > ' ' && b < 0x7F && !AsciiAlnum(b));
}

// Covers the values 1 to 31, so marker 2j + 2 can be restored for j up to 14.
void Unmark(std::span<uint8_t> data) {
    for (uint8_t& b : data)
        if (b > 0 && b < 0x20) b = HiliteChar[b];
}

// Marks set j's term in one field: the first character of every occurrence that stands
// as a whole word becomes marker 2j + 1 (lower case) or 2j + 2.
void MarkTerm(std::span<uint8_t> data, int j) {
    const std::string& term1 = SearchSet[static_cast<size_t>(j)].Term1;
    const size_t first = term1.find_first_not_of(' ');
    if (first == std::string::npos) return;
    std::string term = term1.substr(first);
    term.erase(term.find_last_not_of(' ') + 1);
    for (char& c : term) c = static_cast<char>(AsciiUpper(static_cast<uint8_t>(c)));
    const uint8_t lc = AsciiLower(static_cast<uint8_t>(term1[first]));
    const uint8_t uc = AsciiUpper(static_cast<uint8_t>(term1[first]));
    // For set 1 and the term smith, markers 3 and 4 stand for s and S, and HiliteLen[1] is 5.
    HiliteChar[static_cast<size_t>(2 * j + 1)] = lc;
    HiliteChar[static_cast<size_t>(2 * j + 2)] = uc;
    const size_t t = term.size();
    HiliteLen[static_cast<size_t>(j)] = static_cast<int16_t>(t);
    if (data.size() < t) return;
    for (size_t k = 0; k + t <= data.size(); ++k) {
        // A first character already marked for an earlier set no longer matches, so the earlier
        // set keeps it.
        if (data[k] != lc && data[k] != uc) continue;
        if (k > 0 && AsciiAlnum(data[k - 1])) continue;
        bool same = true;
        for (size_t i = 0; i < t && same; ++i)
            same = AsciiUpper(data[k + i]) == static_cast<uint8_t>(term[i]);
        if (!same) continue;
        if (k + t < data.size() && !WordEnd(data[k + t])) continue;
        data[k] = static_cast<uint8_t>(data[k] >= 'a' && data[k] <= 'z' ? 2 * j + 1 : 2 * j + 2);
    }
}

}  // namespace

void HiliteRecord(std::span<uint8_t> rec, int hl_type) {
    const fmt::RecordLayout layout = fmt::DecodeRecord(rec, Fields.size());
    for (const fmt::RecordField& f : layout.fields) {
        std::span<uint8_t> data = rec.subspan(f.offset, f.length);
        if (hl_type == 0) {
            Unmark(data);
            continue;
        }
        // Other types, such as 3 for off, leave the bytes as they are.
        if (hl_type != 1 && hl_type != 2) continue;
        for (int j = 0; j < NumSets && j < kMaxSets; ++j)
            if (hl_type == 1 || SearchSet[static_cast<size_t>(j)].DataFieldNum == f.number) MarkTerm(data, j);
    }
}

}  // namespace dk

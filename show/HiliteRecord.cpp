#include <algorithm>

#include "show/show.h"
#include "words/words.h"

namespace dk {

namespace {

// Covers the values 1 to 31, so marker 2j + 2 can be restored for j up to 14.
void Unmark(std::span<uint8_t> data) {
    for (uint8_t& b : data)
        if (b > 0 && b < 0x20) b = HiliteChar[b];
}

// Marks set j's term in one field: the first character of every occurrence the word rule
// finds becomes marker 2j + 1 (the small letter) or 2j + 2 (the capital or a character
// without case).
void MarkTerm(std::span<uint8_t> data, int j) {
    const std::string& term1 = SearchSet[static_cast<size_t>(j)].Term1;
    const std::string term = words::FoldTerm(DbWords, words::TermCore(term1));
    if (term.empty()) return;
    const uint8_t uc = static_cast<uint8_t>(term[0]);
    const uint8_t lc = words::Cp437Lower(uc);
    HiliteChar[static_cast<size_t>(2 * j + 1)] = lc;
    HiliteChar[static_cast<size_t>(2 * j + 2)] = uc;
    HiliteLen[static_cast<size_t>(j)] = static_cast<int16_t>(term.size());
    thread_local std::vector<words::Span> found;
    found.clear();
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    words::FindTerm(DbWords, text, term1, found);
    for (const words::Span& s : found)
        data[s.offset] = static_cast<uint8_t>(data[s.offset] == uc ? 2 * j + 2 : 2 * j + 1);
}

// A UTF-8 record is left as it is: the spans of every set's matches are noted for the
// display instead.
void NoteMatches(std::span<uint8_t> rec, int hl_type) {
    if (hl_type < 0 || hl_type > 2) return;
    Utf8Hilites.base = rec.data();
    Utf8Hilites.size = rec.size();
    Utf8Hilites.spans.clear();
    if (hl_type == 0) return;
    thread_local std::vector<words::Span> found;
    for (const fmt::RecordField& f : fmt::DecodeRecord(rec, Fields.size()).fields) {
        const std::string_view text(reinterpret_cast<const char*>(rec.data()) + f.offset, f.length);
        for (int j = 0; j < NumSets && j < kMaxSets; ++j) {
            if (hl_type == 2 && SearchSet[static_cast<size_t>(j)].DataFieldNum != f.number) continue;
            found.clear();
            words::FindTerm(DbWords, text, SearchSet[static_cast<size_t>(j)].Term1, found);
            for (const words::Span& s : found) Utf8Hilites.spans.push_back({f.offset + s.offset, s.length});
        }
    }
    std::sort(Utf8Hilites.spans.begin(), Utf8Hilites.spans.end(),
              [](const words::Span& a, const words::Span& b) { return a.offset < b.offset; });
}

}  // namespace

void HiliteRecord(std::span<uint8_t> rec, int hl_type) {
    if (DbTextBytes() == plat::TextForm::Utf8) {
        NoteMatches(rec, hl_type);
        return;
    }
    const fmt::RecordLayout layout = fmt::DecodeRecord(rec, Fields.size());
    for (const fmt::RecordField& f : layout.fields) {
        std::span<uint8_t> data = rec.subspan(f.offset, f.length);
        if (hl_type == 0) {
            Unmark(data);
            continue;
        }
        if (hl_type != 1 && hl_type != 2) continue;
        for (int j = 0; j < NumSets && j < kMaxSets; ++j)
            if (hl_type == 1 || SearchSet[static_cast<size_t>(j)].DataFieldNum == f.number) MarkTerm(data, j);
    }
}

}  // namespace dk

/*
 * Gathers text faults of a UTF-8 database while its records and terms are walked, and tells them
 * once at the end. record and term test for valid UTF-8 first and for NFC only after that, so a
 * piece of text lands in one tally at most. report reads the tallies and so must come after the
 * last of those calls; for any other text form it gives at most one note.
 */
#include "checktext.h"

#include "formats/utf8text.h"
#include "internal.h"

namespace dkbuild::detail {

namespace {

// Field text without its line ends (zero bytes) and paragraph marks (0xFF), which are the
// record format's own bytes, not text.
std::string TextOnly(std::string_view field) {
    std::string text(field);
    // Overwritten rather than removed, so that byte positions in the copy are still those in the
    // field. 0xFF never occurs in UTF-8 and would make any field with a paragraph mark count as
    // bad.
    for (char& c : text)
        if (c == '\0' || c == '\xFF') c = ' ';
    return text;
}

}  // namespace

void TextChecker::record(uint32_t addr, std::string_view bytes, const dk::fmt::RecordLayout& layout) {
    if (!utf8()) return;
    for (const dk::fmt::RecordField& f : layout.fields) {
        // A field that runs past the end of the bytes is passed over without a finding.
        if (f.offset + f.length > bytes.size()) continue;
        const std::string text = TextOnly(bytes.substr(f.offset, f.length));
        const std::string where = "the record at " + std::to_string(addr) + ", field " + std::to_string(f.number + 1);
        if (const size_t bad = dk::fmt::FirstInvalidUtf8(text); bad != std::string::npos)
            bad_records_.add(where + ", byte " + std::to_string(bad));
        else if (!is_nfc(text))
            unnormalized_records_.add(where);
    }
}

void TextChecker::term(const std::string& index, std::string_view term) {
    if (!utf8()) return;
    const std::string where = "index \"" + index + "\", term " + show_term(std::string(term));
    if (dk::fmt::FirstInvalidUtf8(term) != std::string::npos) bad_terms_.add(where);
    else if (!is_nfc(term)) unnormalized_terms_.add(where);
}

void TextChecker::report(const std::function<void(const std::string&)>& problem,
                         const std::function<void(const std::string&)>& note) const {
    if (!utf8()) {
        if (text_.keep_accents) note("/A=KEEP matters to a UTF-8 database only; code page 437 terms keep their accents");
        return;
    }
    auto tell = [](const Finding& f, const std::string& what) {
        return std::to_string(f.count) + " " + what + " (the first: " + f.first + ")";
    };
    if (bad_records_.count)
        problem(tell(bad_records_, "record fields hold bytes that are not UTF-8, which the program shows as U+FFFD"));
    if (bad_terms_.count)
        problem(tell(bad_terms_, "terms hold bytes that are not UTF-8, which typed text can never find"));
    if (unnormalized_records_.count) note(tell(unnormalized_records_, "record fields are not in NFC"));
    if (unnormalized_terms_.count) note(tell(unnormalized_terms_, "terms are not in NFC, so typed text does not find them"));
}

}  // namespace dkbuild::detail

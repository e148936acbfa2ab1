// Normalization form C of record text, by ICU.
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include "internal.h"

namespace dkbuild::detail {

namespace {

// The lookup runs once, on the first call, and its result is kept for the life of the program. A
// failed lookup is kept too, as nullptr, so callers test the pointer before using it.
const icu::Normalizer2* nfc() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return instance;
}

bool all_ascii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// ASCII text is already in form C, so it is answered without ICU. For other text, a missing
// normalizer or an ICU error gives false.
bool is_nfc(std::string_view well_formed) {
    if (all_ascii(well_formed)) return true;
    const icu::Normalizer2* n = nfc();
    UErrorCode status = U_ZERO_ERROR;
    const bool yes = n && n->isNormalizedUTF8(icu::StringPiece(well_formed.data(), static_cast<int32_t>(well_formed.size())), status);
    return U_SUCCESS(status) && yes;
}

void append_nfc(std::string& out, std::string_view well_formed) {
    if (all_ascii(well_formed)) {
        out.append(well_formed);
        return;
    }
    const icu::Normalizer2* n = nfc();
    if (!n) {
        out.append(well_formed);
        return;
    }
    const size_t before = out.size();
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(well_formed.size()));
    UErrorCode status = U_ZERO_ERROR;
    n->normalizeUTF8(0, icu::StringPiece(well_formed.data(), static_cast<int32_t>(well_formed.size())), sink, nullptr, status);
    if (U_FAILURE(status)) {
        // The sink appends straight to `out`, so a failed call may have left part of its output
        // there. Cutting back to `before` keeps that part from standing ahead of the unchanged
        // text.
        out.resize(before);
        out.append(well_formed);
    }
}

}  // namespace dkbuild::detail

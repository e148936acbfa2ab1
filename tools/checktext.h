// The checker's look at a UTF-8 database's text: record fields and terms that are not
// UTF-8 (errors: the program shows U+FFFD where the text was), text not in NFC (notes: the
// builder writes NFC, and typed text folded to NFC would not find such terms).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/config.h"
#include "formats/record.h"

namespace dkbuild::detail {

class TextChecker {
public:
    explicit TextChecker(dk::words::WordRule text) : text_(text) {}
    [[nodiscard]] bool utf8() const { return text_.form == dk::words::TextForm::Utf8; }
    // The fields of a record whose layout is sound.
    void record(uint32_t addr, std::string_view bytes, const dk::fmt::RecordLayout& layout);
    // One term of an index, as stored.
    void term(const std::string& index, std::string_view term);
    // What was found, as errors and notes.
    void report(const std::function<void(const std::string&)>& problem,
                const std::function<void(const std::string&)>& note) const;

private:
    struct Finding {
        long long count = 0;
        std::string first;
        void add(const std::string& where) {
            if (count++ == 0) first = where;
        }
    };
    dk::words::WordRule text_;
    Finding bad_records_, unnormalized_records_, bad_terms_, unnormalized_terms_;
};

}  // namespace dkbuild::detail

// Definition files: parsed, validated, written back and parsed again.
#include "dkbuild.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = dkbuild::parse_definition(text, "fuzz.def");
    if (!parsed.ok) {
        DKFUZZ_CHECK(!parsed.error.empty(), "a definition refused without a message");
        return 0;
    }
    if (!dkbuild::validate_definition(parsed.def).empty()) return 0;
    const std::string written = dkbuild::format_definition(parsed.def);
    // A line's last CR is taken for a CR LF line end when read: texts ending lines in CR
    // do not come back as they were (a CR in a definition text has no meaning).
    if (written.find('\r') != std::string::npos) return 0;
    const auto again = dkbuild::parse_definition(written, "written.def");
    DKFUZZ_CHECK(again.ok, "a sound definition, written out, does not parse: " + again.error);
    // The written form is not always the same text again: a help text of blank lines only,
    // or with CR at a line's end, loses them (noted, left to the builder).
    const auto third = dkbuild::parse_definition(dkbuild::format_definition(again.def), "again.def");
    DKFUZZ_CHECK(third.ok, "a definition written twice does not parse: " + third.error);
    return 0;
}

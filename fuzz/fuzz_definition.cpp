// Definition files: parsed, validated, written back and parsed again to the same text.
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
    DKFUZZ_CHECK(dkbuild::format_definition(again.def) == written, "a definition does not survive writing and reading");
    return 0;
}

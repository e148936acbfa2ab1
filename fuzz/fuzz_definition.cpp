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
    const auto again = dkbuild::parse_definition(written, "written.def");
    DKFUZZ_CHECK(again.ok, "a sound definition, written out, does not parse: " + again.error);
    DKFUZZ_CHECK(dkbuild::format_definition(again.def) == written, "a definition does not survive writing and reading");
    return 0;
}

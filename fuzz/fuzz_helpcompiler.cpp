// The help compiler: a help source compiled to a help file whose every topic reads back.
#include "dkbuild.h"
#include "formats/utf8text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The text as one topic of a UTF-8 database's help: UTF-8 but for the count bytes.
    const auto u = dkbuild::compile_help_topic(text, "fuzz.txt", 1, dk::words::TextForm::Utf8);
    if (u.ok) {
        std::string without_counts;
        for (const char c : u.bytes)
            if (c < 1 || c > 7) without_counts.push_back(c);
        DKFUZZ_CHECK(dk::fmt::FirstInvalidUtf8(without_counts) == std::string::npos, "a UTF-8 topic that is not UTF-8");
    }
    const auto r = dkbuild::compile_help_source(text, "fuzz.txt");
    if (!r.ok) {
        DKFUZZ_CHECK(!r.error.empty(), "a help source refused without a message");
        return 0;
    }
    for (size_t pos = 0; (pos = text.find("@topic ", pos)) != std::string::npos; pos += 7) {
        const int topic = std::atoi(text.c_str() + pos + 7);
        if (topic >= 0 && topic < 1000 && (pos == 0 || text[pos - 1] == '\n'))
            (void)dkbuild::help_file_topic(r.bytes, topic);
    }
    return 0;
}

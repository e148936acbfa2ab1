// The JSON Lines importer (and the definition it infers, and a build from its records).
#include "import_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    WriteDatabase({});
    const std::string path = WorkDir() + "/input.jsonl";
    WriteHostFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    ImportAndBuild(path, dkbuild::InputFormat::Jsonl);
    return 0;
}

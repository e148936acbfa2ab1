// The csv importer (and the definition it infers, and a build from its records).
#include "import_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    WriteDatabase({});
    const std::string path = WorkDir() + "/input.csv";
    WriteHostFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    ImportAndBuild(path, dkbuild::InputFormat::Csv);
    return 0;
}

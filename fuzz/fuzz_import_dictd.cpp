// The dictd importer: the input is the index file, a zero byte, and the dictionary file
// (the definition it infers, and a build from its records, as for the other importers).
#include "import_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    WriteDatabase({});
    const std::string in(reinterpret_cast<const char*>(data), size);
    const size_t cut = std::min(in.find('\0'), in.size());
    WriteHostFile(WorkDir() + "/input.index", std::string_view(in).substr(0, cut));
    WriteHostFile(WorkDir() + "/input.dict", cut < in.size() ? std::string_view(in).substr(cut + 1) : "");
    ImportAndBuild(WorkDir() + "/input.index", dkbuild::InputFormat::Dictd);
    return 0;
}

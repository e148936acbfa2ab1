// The configuration file and the configuration commands: the input is the configuration
// file; after a zero byte, zero-separated commands for the command line follow. Start-up
// runs as the batch tool runs it, with no display back-end: nothing it does may draw.
#include "fuzz_support.h"
#include "main/main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    const std::string in(reinterpret_cast<const char*>(data), size);
    auto files = SoundFiles();
    const size_t cut = in.find('\0');
    files[kCfg] = in.substr(0, cut);
    std::vector<std::string> commands;
    for (size_t pos = cut; pos != std::string::npos && pos < in.size() && commands.size() < 8;) {
        const size_t next = in.find('\0', pos + 1);
        commands.push_back(in.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
        pos = next;
    }
    WriteDatabase(files);
    plat::set_backend(nullptr);
    const int status = StartBatchSession(commands);
    DKFUZZ_CHECK(status == 0 || status == 1 || status == 2, "start-up ended with an unknown status");
    // A configuration that ends start-up says why (a bad command line is a usage error).
    if (status != 0 && status != 2) DKFUZZ_CHECK(!dk::ExitMessages().empty(), "start-up ended without a message");
    if (status == 0) {
        DKFUZZ_CHECK(dk::Fields.size() >= static_cast<size_t>(std::max<int16_t>(dk::NumFields, 0)), "field table");
        DKFUZZ_CHECK(dk::Index.size() >= static_cast<size_t>(std::max<int16_t>(dk::NumIndexes, 0)), "index table");
    }
    plat::set_backend(nullptr);
    return 0;
}

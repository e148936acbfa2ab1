// A whole session of the program on a damaged database: database files as in
// fuzz_support.h, slot kExtra holds the keys (and mouse clicks) of the session.
#include "fuzz_support.h"
#include "main/main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    auto files = Unpack(data, size);
    const std::string extra = files[kExtra];
    WriteDatabase(files);
    InstallHeadless(DecodeKeys(extra, 600), true);
    try {
        dk::RunDelvekit({"C:\\DK\\DELVEKIT", "DB", "E=" + WorkDir()});
    } catch (const plat::ScriptExhausted&) {
    }
    dk::DeleteTempFiles();
    plat::set_backend(nullptr);
    return 0;
}

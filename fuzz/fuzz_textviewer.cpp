// The text file viewer over any file, driven by keys: the input is the file (its first
// four bytes say how many bytes it has), then the keys.
#include "fuzz_support.h"
#include "utils/utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    const size_t len = size >= 4 ? std::min<size_t>(data[0] | data[1] << 8 | data[2] << 16, size - 4) : 0;
    auto files = SoundFiles();
    files[kExtra].assign(reinterpret_cast<const char*>(data) + std::min<size_t>(4, size), len);
    WriteDatabase(files);
    const std::string_view keys(reinterpret_cast<const char*>(data) + std::min<size_t>(4, size) + len,
                                size - std::min(size, 4 + len));
    InstallHeadless(DecodeKeys(keys), false);
    try {
        (void)dk::F_VIEW(0, "E:\\EXTRA", 1);
    } catch (const plat::ScriptExhausted&) {
    }
    plat::set_backend(nullptr);
    return 0;
}

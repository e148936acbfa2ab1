// The file selector over a directory whose entries the input names: names separated by
// "/" (a name ending in "\" is a directory, its first byte its size class), a zero byte,
// then the mask, a zero byte, then the keys.
#include <filesystem>

#include "fuzz_support.h"
#include "utils/utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    namespace fs = std::filesystem;
    const std::string in(reinterpret_cast<const char*>(data), size);
    const size_t cut1 = std::min(in.find('\0'), in.size());
    const size_t cut2 = std::min(in.find('\0', std::min(cut1 + 1, in.size())), in.size());
    WriteDatabase({});
    const fs::path dir = fs::path(WorkDir()) / "LIST";
    std::error_code ec;
    fs::create_directories(dir, ec);
    size_t made = 0;
    for (size_t pos = 0; pos < cut1 && made < 60;) {
        const size_t next = std::min(in.find('/', pos), cut1);
        std::string name = in.substr(pos, next - pos);
        pos = next + 1;
        if (name.empty() || name == "." || name == ".." || name.size() > 200) continue;
        const bool directory = name.back() == '\\';
        if (directory) name.pop_back();
        if (name.empty()) continue;
        if (directory)
            fs::create_directory(dir / name, ec);
        else
            WriteHostFile((dir / name).string(), std::string(static_cast<uint8_t>(name[0]) % 5 * 300, 'x'));
        ++made;
    }
    std::string name = "E:\\LIST\\NONE";
    std::string mask = cut1 < in.size() ? in.substr(cut1 + 1, cut2 - cut1 - 1).substr(0, 12) : "*.*";
    const std::string_view keys = cut2 < in.size() ? std::string_view(in).substr(cut2 + 1) : std::string_view();
    InstallHeadless(DecodeKeys(keys), true);
    try {
        (void)dk::F_SELECT(0, name, mask, "FUZZ", static_cast<int32_t>(size % 3) * 100, 1);
    } catch (const plat::ScriptExhausted&) {
    }
    plat::set_backend(nullptr);
    return 0;
}

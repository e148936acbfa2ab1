// The help file, as the program's and as the database's help file, read by the help
// screens with keys: the input is database files (fuzz_support.h, the help file in slot
// kHelp); slot kExtra holds the two topic numbers and then the keys.
#include "fuzz_support.h"
#include "help/help.h"
#include "main/main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    const auto started = StartSessionOn(data, size);
    if (!started) {
        plat::set_backend(nullptr);
        return 0;
    }
    const std::string& extra = *started;
    dk::QKHelp = "E:\\DB.HLP";
    const int qk = extra.size() > 0 ? static_cast<uint8_t>(extra[0]) % 40 - 1 : 0;
    const int db = extra.size() > 1 ? static_cast<uint8_t>(extra[1]) % 40 - 1 : 1;
    InstallHeadless(DecodeKeys(extra.size() > 2 ? std::string_view(extra).substr(2) : ""), false);
    try {
        dk::HelpScreens(qk, db);
    } catch (const plat::ScriptExhausted&) {
    }
    plat::set_backend(nullptr);
    return 0;
}

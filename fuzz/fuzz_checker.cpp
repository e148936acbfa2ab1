// The database checker over damaged database files (fuzz_support.h): no crash, and the
// sound database has no problem.
#include "dkbuild.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    auto files = Unpack(data, size);
    files[kExtra].clear();
    const bool sound = files == SoundFiles();
    const std::string dir = WriteDatabase(files);
    const auto report = dkbuild::check_database(dir + "/" + SlotName(kCfg), dir);
    if (sound) DKFUZZ_CHECK(report.ok(), "the sound database has problems: " + report.problems.front());
    return 0;
}

// The database checker over damaged database files (fuzz_support.h, the check file and
// the skip file among them), the bytes of slot kExtra, when given, as the skip file (its
// posting-file size made right, so that the lists are reached): no crash, and the sound
// database has no problem.
#include "dkbuild.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    auto files = Unpack(data, size);
    std::string skip = std::move(files[kExtra]);
    files[kExtra].clear();
    const bool sound = files == SoundFiles() && skip.empty();
    if (!skip.empty()) {
        const uint64_t posting_bytes = files[kPostings].size();
        for (size_t k = 0; k < 8 && 8 + k < skip.size(); ++k) skip[8 + k] = static_cast<char>(posting_bytes >> (8 * k));
        files[kSkip] = std::move(skip);
    }
    const std::string dir = WriteDatabase(files);
    const auto report = dkbuild::check_database(dir + "/" + SlotName(kCfg), dir);
    if (sound) DKFUZZ_CHECK(report.ok(), "the sound database has problems: " + report.problems.front());
    return 0;
}

// The search-set file, loaded as File/Load and delvekit-search load it, then searched.
#include "fuzz_support.h"
#include "main/main.h"
#include "query/setfile.h"
#include "srch/srch.h"

// Stores the input as the extra file beside a sound database, starts a session, and reads that
// file back as search sets. Sets that load are then run as a query, which must report its end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    auto files = SoundFiles();
    files[kExtra].assign(reinterpret_cast<const char*>(data), size);
    WriteDatabase(files);
    InstallHeadless({}, false);
    if (StartBatchSession() != 0) Fail("the sound database does not start");
    plat::File set;
    if (!set.open("EXTRA", "r")) Fail("cannot open the set file");
    const int loaded = dk::ReadSetFile(set);
    set.close();
    // Checked whatever ReadSetFile returned, so a refused file must also leave the count within 0
    // to kMaxSets.
    DKFUZZ_CHECK(dk::NumSets >= 0 && dk::NumSets <= dk::kMaxSets, "set count " + std::to_string(dk::NumSets));
    if (loaded == dk::kSetFileLoaded && dk::NumSets > 0) {
        KeptReport report;
        const int32_t hits = dk::ExecuteSearch(report);
        // A result of -1 passes without a message; -2, say, needs both the failed flag and a text.
        DKFUZZ_CHECK(hits >= 0 || hits == -1 || (report.failed && !report.failure_text.empty()),
                     "a failed search without a message");
        DKFUZZ_CHECK(report.ended, "the search did not say it had ended");
        dk::DeleteTempFiles();
    }
    plat::set_backend(nullptr);
    return 0;
}

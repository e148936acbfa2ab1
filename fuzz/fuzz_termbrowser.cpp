// The search-set entry chain and the term browser driven by keys: database files as in
// fuzz_support.h (usually sound, sometimes damaged index files); slot kExtra holds the keys.
// Half the inputs run as a UTF-8 database's browser.
#include "fuzz_support.h"
#include "gets/gets.h"
#include "main/main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    if (const auto extra = StartSessionOn(data, size)) {
        // Inputs of odd length type into the browser as on a UTF-8 database (typed text
        // kept as typed and folded whole, terms drawn by cells).
        if (size % 2 == 1) dk::DbWords.form = dk::words::TextForm::Utf8;
        InstallHeadless(DecodeKeys(*extra), false);
        try {
            for (int q = 0; q < dk::kMaxSets; ++q) {
                const int r = dk::GetSearchSet(dk::NumSets, -1, "", -1);
                if (r >= 0 && dk::NumSets < dk::kMaxSets) ++dk::NumSets;
            }
        } catch (const plat::ScriptExhausted&) {
        }
    }
    dk::DbWords = {};
    plat::set_backend(nullptr);
    return 0;
}

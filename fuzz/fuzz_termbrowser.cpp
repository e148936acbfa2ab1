// The search-set entry chain and the term browser driven by keys: database files as in
// fuzz_support.h (usually sound, sometimes damaged index files); slot kExtra holds the keys.
#include "fuzz_support.h"
#include "gets/gets.h"
#include "main/main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    if (const auto extra = StartSessionOn(data, size)) {
        InstallHeadless(DecodeKeys(*extra), false);
        try {
            for (int q = 0; q < dk::kMaxSets; ++q) {
                const int r = dk::GetSearchSet(dk::NumSets, -1, "", -1);
                if (r >= 0 && dk::NumSets < dk::kMaxSets) ++dk::NumSets;
            }
        } catch (const plat::ScriptExhausted&) {
        }
    }
    plat::set_backend(nullptr);
    return 0;
}

// The term window over the index files: database files as in fuzz_support.h (the index
// and posting files damaged); slot kExtra is a term to locate and then moves, one a byte.
#include "fuzz_support.h"
#include "query/termwindow.h"
#include "main/main.h"

namespace {

// Run after each successful step, so that a bad index file is caught where it first upsets the
// window and not at a later read.
void CheckWindow(const char* after) {
    using dk::TW;
    DKFUZZ_CHECK(TW.terms_in_mem >= 0 && static_cast<size_t>(TW.terms_in_mem) <= dk::LV2Info.size(),
                 std::string("terms in memory after ") + after);
    // An empty window has no current entry, so there a termnum that is not negative passes.
    DKFUZZ_CHECK(TW.termnum >= 0 && (TW.termnum < TW.terms_in_mem || TW.terms_in_mem == 0),
                 std::string("current entry after ") + after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dkfuzz;
    if (const auto started = StartSessionOn(data, size)) {
        const std::string& extra = *started;
        // Without a zero byte, find gives npos and the minimum makes the whole input the term,
        // leaving no moves.
        const size_t cut = std::min(extra.find('\0'), extra.size());
        const std::string term = extra.substr(0, std::min<size_t>(cut, 30));
        for (int n = 0; n < dk::NumIndexes; ++n) {
            if (!dk::OpenTermWindow(n)) {
                DKFUZZ_CHECK(!dk::TW.problem.empty(), "an index that does not open gives no reason");
                continue;
            }
            CheckWindow("opening");
            if (dk::LocateTerm(term) == dk::Locate::Failed) {
                DKFUZZ_CHECK(!dk::TW.problem.empty(), "a failed lookup gives no reason");
                continue;
            }
            CheckWindow("a lookup");
            // At most 199 moves are made for each index, which bounds the time a long input takes.
            for (size_t i = cut + 1; i < extra.size() && i < cut + 200; ++i) {
                dk::Step r = dk::Step::Moved;
                switch (static_cast<uint8_t>(extra[i]) % 5) {
                    case 0: r = dk::StepTermDown(); break;
                    case 1: r = dk::StepTermUp(); break;
                    case 2: r = dk::GoToLastTerm() ? dk::Step::Moved : dk::Step::Failed; break;
                    case 3: {
                        // The entry goes into a local and is dropped; what is tested is the
                        // reading and the window's state afterwards.
                        dk::LV2Struct e{};
                        r = dk::ReadFirstTerm(e) ? dk::Step::Moved : dk::Step::Failed;
                        break;
                    }
                    default: {
                        dk::LV2Struct e{};
                        r = dk::ReadLastTerm(e) ? dk::Step::Moved : dk::Step::Failed;
                        break;
                    }
                }
                // Results other than Failed, such as a step that finds no further term, are not
                // findings and the moves go on.
                if (r == dk::Step::Failed) {
                    DKFUZZ_CHECK(!dk::TW.problem.empty(), "a failed move gives no reason");
                    // Leaves the moves of this index; the next index is still tried.
                    break;
                }
                CheckWindow("a move");
            }
        }
    }
    plat::set_backend(nullptr);
    return 0;
}

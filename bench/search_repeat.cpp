// One search-set file searched again and again in one process, as the program's Search
// repeats over one opened database (delvekit-search starts a process per search): the
// median and lowest wall time of the searches after the first, and the first's.
//
// Usage (in the database's directory): search_repeat CFGBASE DRIVE SETFILE [RUNS]
// DELVEKIT_POSTING_READ chooses how the posting file is read, as for the program.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "delvekit.h"
#include "main/main.h"
#include "query/setfile.h"
#include "platform/dosfs.h"
#include "platform/platform.h"
#include "srch/postingreader.h"
#include "srch/srch.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: search_repeat CFGBASE DRIVE SETFILE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::max(2, std::atoi(argv[4])) : 21;
    dk::ResetSession();
    plat::load_drive_environment();
    try {
        dk::StartUpBatch({"search_repeat", argv[1], argv[2]});
    } catch (const plat::ProgramExit&) {
        std::fprintf(stderr, "search_repeat: cannot start a session on %s.cfg\n", argv[1]);
        return 1;
    }
    plat::File setfile;
    if (!setfile.open_host(argv[3], "r") || dk::ReadSetFile(setfile) != dk::kSetFileLoaded) {
        std::fprintf(stderr, "search_repeat: cannot load %s\n", argv[3]);
        return 1;
    }
    dk::SearchReport report;
    dk::SearchOptions options;
    options.write_result = false;
    std::vector<double> ms;
    int32_t hits = 0;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        hits = dk::ExecuteSearch(report, options);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    dk::DeleteTempFiles();
    std::vector<double> later(ms.begin() + 1, ms.end());
    std::sort(later.begin(), later.end());
    const dk::srch::PostingReader& reader = dk::srch::Postings();
    std::printf("%d hits: first %.3f ms, then median %.3f ms, lowest %.3f ms; posting file read: %s%s\n", hits, ms[0],
                later[later.size() / 2], later[0], dk::srch::PostingReadWayName(reader.way()),
                reader.measuring() ? " (still measuring)" : "");
    return hits < 0 ? 1 : 0;
}

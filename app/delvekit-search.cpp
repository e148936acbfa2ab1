// Batch search: runs a saved search-set file against a database without the screen and
// prints the number of hit records (and, on request, their record addresses).
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "main/main.h"
#include "main/setfile.h"
#include "out/recordwriter.h"
#include "platform/dosfs.h"
#include "platform/platform.h"
#include "platform/safe_text.h"
#include "srch/srch.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;
extern "C" void NoteInterrupt(int) { interrupted = 1; }

// The search's report on standard error: notices as they come, the failure kept for the
// exit message; Ctrl-C cancels the search (its temporary files are deleted).
class StderrReport final : public dk::SearchReport {
public:
    void notice(const std::string& text) override {
        std::fprintf(stderr, "delvekit-search: %s\n", plat::safe_text(text).c_str());
    }
    void failure(const std::string& text) override { failure_text = text; }
    bool poll() override { return interrupted == 0; }
    std::string failure_text;
};

constexpr const char* kUsage =
    "usage: delvekit-search CFGBASE DRIVE SETFILE [--addresses] [--output FILE]\n"
    "\n"
    "Runs the query saved in the search-set file SETFILE against the database that\n"
    "CFGBASE.cfg describes, exactly as the program's File/Load and Search do, and prints\n"
    "the number of hit records on the first line of standard output.\n"
    "Run it in the directory that holds CFGBASE.cfg: the temporary hit files go there\n"
    "and are deleted at the end.\n"
    "\n"
    "  DRIVE        the database drive letter, or X=DIR to map drive X to directory DIR\n"
    "  --addresses  then print each hit's record address in decimal, one per line\n"
    "  --output FILE  write all hits with all fields to FILE in the record output layout\n"
    "               (the program's F8 output of all hits with all fields); FILE - is\n"
    "               standard output, and the hit count then goes to standard error\n"
    "\n"
    "Exit status: 0 on success (0 hits included); 1 for a bad configuration, an invalid\n"
    "search-set file, a file made for other database files, a lack of disk space or a\n"
    "failed search; 2 for a usage error.\n";

struct Options {
    std::string cfgbase, drive, setfile, output;
    bool addresses = false;
    bool help = false;
};

bool ParseArgs(int argc, char** argv, Options& opt) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            opt.help = true;
        } else if (a == "--addresses") {
            opt.addresses = true;
        } else if (a == "--output") {
            if (++i >= argc) return false;
            opt.output = argv[i];
        } else if (a.rfind("--", 0) == 0) {
            return false;
        } else {
            positional.push_back(a);
        }
    }
    if (opt.help) return true;
    if (positional.size() != 3) return false;
    opt.cfgbase = positional[0];
    opt.drive = positional[1];
    opt.setfile = positional[2];
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "delvekit-search: %s\n", plat::safe_text(message).c_str());
    return 1;
}

bool OpenSetFile(plat::File& file, const std::string& name) {
    return file.open_host(name, "r") || file.open(name, "r");
}

// Prints the record addresses of the first `hits` entries of the result file.
bool PrintAddresses(int32_t hits) {
    plat::File result;
    if (!result.open(dk::Lfile, "rb")) return false;
    std::vector<dk::HitEntry> block(1 << 16);
    std::string out;
    for (int64_t left = hits; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
        if (result.read(block.data(), n * sizeof(dk::HitEntry)) != n * sizeof(dk::HitEntry))
            return false;
        out.clear();
        for (size_t i = 0; i < n; ++i) {
            out += std::to_string(block[i].RecordAddr);
            out += '\n';
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        left -= static_cast<int64_t>(n);
    }
    return true;
}

int Run(const Options& opt) {
    dk::ResetSession();
    dk::ExitMessages().clear();
    plat::load_drive_environment();
    try {
        dk::StartUpBatch({"delvekit-search", opt.cfgbase, opt.drive});
    } catch (const plat::ProgramExit& e) {
        for (const auto& m : dk::ExitMessages()) std::fprintf(stderr, "%s\n", plat::safe_text(m).c_str());
        if (dk::ExitMessages().empty())
            std::fprintf(stderr, "delvekit-search: cannot start a session on %s.cfg\n",
                         plat::safe_text(opt.cfgbase).c_str());
        return e.status == 2 ? 2 : 1;
    }
    plat::File setfile;
    if (!OpenSetFile(setfile, opt.setfile)) return Fail("cannot open search-set file " + opt.setfile);
    switch (dk::ReadSetFile(setfile)) {
        case dk::kSetFileLoaded: break;
        case dk::kSetFileInvalid: return Fail(opt.setfile + ": not a valid search-set file");
        case dk::kSetFileMismatch:
            return Fail(opt.setfile + ": made for other database files (database info mismatch)");
        default: return Fail("cannot examine the database files named in " + opt.cfgbase + ".cfg");
    }
    setfile.close();
    int32_t hits = 0;
    if (dk::NumSets > 0) {
        StderrReport report;
        std::signal(SIGINT, NoteInterrupt);
        hits = dk::ExecuteSearch(report);
        std::signal(SIGINT, SIG_DFL);
        if (hits == dk::kSearchCancelled) {
            dk::DeleteTempFiles();
            std::fprintf(stderr, "delvekit-search: search cancelled\n");
            return 130;
        }
        if (hits == -1) {
            dk::DeleteTempFiles();
            return Fail("not enough disk space to run search");
        }
        if (hits < 0) {
            dk::DeleteTempFiles();
            return Fail(report.failure_text);
        }
    }
    // With the records on standard output the count goes to standard error.
    std::fprintf(opt.output == "-" ? stderr : stdout, "%ld\n", static_cast<long>(hits));
    const bool listed = !opt.addresses || PrintAddresses(hits);
    std::fflush(stdout);
    if (!opt.output.empty()) {
        const std::string failure = dk::WriteAllHitsToHostFile(opt.output);
        if (!failure.empty()) {
            dk::DeleteTempFiles();
            return Fail(failure);
        }
    }
    dk::DeleteTempFiles();
    if (!listed) return Fail("could not read the result file leftside.gbg");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseArgs(argc, argv, opt)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    plat::keep_running_past_file_size_limit();
    return Run(opt);
}

// Batch search: runs a query — a saved search-set file or an expression typed on the
// command line — against a database without the screen, and prints the number of hit
// records, their record addresses or the records themselves. Also lists the indexes and
// their terms, so that a script can find out what to ask.
#include "app/searchtool.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/recordtext.h"
#include "formats/utf8text.h"
#include "platform/cp437_text.h"
#include "platform/dosfs.h"
#include "platform/platform.h"
#include "platform/safe_text.h"
#include "query/query.h"
#include "query/setfile.h"
#include "query/termwindow.h"
#include "session/startup.h"
#include "srch/srch.h"
#include "version.h"
#include "writer/recordwriter.h"
#include "writer/writetarget.h"

namespace {

// The signal (SIGINT, SIGTERM, SIGHUP) that asks the run to stop, or 0: the search and
// the output stop at their next step, and the run ends as a failure does, its temporary
// files removed.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void NoteInterrupt(int sig) { interrupted = sig; }

void CatchStopSignals() { plat::catch_stop_signals(NoteInterrupt); }

// The exit of an interrupted run: a message, and 128 + the signal's number (130 for Ctrl-C).
int Interrupted(const char* what) {
    std::fprintf(stderr, "delvekit-search: %s: interrupted by signal %d\n", what, static_cast<int>(interrupted));
    return 128 + static_cast<int>(interrupted);
}

// The search's report on standard error: notices as they come, the failure kept for the
// exit message; Ctrl-C cancels the search (its temporary files are deleted).
class StderrReport final : public dk::SearchReport {
public:
    void notice(const std::string& text) override {
        std::fprintf(stderr, "delvekit-search: %s\n", plat::safe_text(text).c_str());
    }
    void failure(const std::string& text) override { failure_text = text; }
    void unverified(const std::string& text) override { notice(text); }
    // A damaged database fails the run once the search has ended.
    void damaged(const std::string& text) override {
        if (damaged_text.empty()) damaged_text = text;
    }
    bool poll() override { return interrupted == 0; }
    std::string failure_text, damaged_text;
};

constexpr const char* kUsage =
    "usage: delvekit-search CFGBASE DRIVE SETFILE [OUTPUT OPTIONS]\n"
    "       delvekit-search CFGBASE DRIVE --query EXPR [--save SETFILE] [OUTPUT OPTIONS]\n"
    "       delvekit-search CFGBASE DRIVE --list-indexes\n"
    "       delvekit-search CFGBASE DRIVE --terms INDEX [PREFIX] [--limit N]\n"
    "       delvekit-search --help | --version\n"
    "\n"
    "Runs a query against the database that CFGBASE.cfg describes, exactly as the\n"
    "program's Search does, and prints the number of hit records on the first line of\n"
    "standard output. Run it in the directory that holds CFGBASE.cfg; its temporary hit\n"
    "files have names of their own and are removed however the run ends.\n"
    "\n"
    "  DRIVE          the database drive letter, or X=DIR to map drive X to directory DIR\n"
    "  SETFILE        a search-set file, read as the program's File/Load reads it\n"
    "  --query EXPR   the query as text: sets joined by AND, OR, NOT, each one of\n"
    "                   INDEX=TERM  INDEX=LOW..HIGH  INDEX>=TERM  INDEX<=TERM\n"
    "                   INDEX=PREFIX*  INDEX=TERM1 ADJn TERM2 (n = 1 to 9)\n"
    "                 with \"double quotes\" around names or terms that hold blanks\n"
    "  --save SETFILE write the query as a search-set file the program's File/Load reads\n"
    "  --list-indexes print each index: name, kind, number of terms, field\n"
    "  --terms INDEX [PREFIX]  print the index's terms with their counts (those that begin\n"
    "                 with PREFIX; on a numeric index those from PREFIX on)\n"
    "  --limit N      print at most N terms\n"
    "  --help         print this help and end\n"
    "  --version      print the release and end\n"
    "\n"
    "Output options:\n"
    "  --count        print the number of hit records only (the default)\n"
    "  --addresses    then print each hit's record address in decimal, one per line\n"
    "  --output FILE  write all hits with all fields to FILE (- for standard output; the\n"
    "                 hit count then goes to standard error)\n"
    "  --format text|tsv|json  the layout of the records: text as the program's output\n"
    "                 writes them (the default), tab-separated values under a header of\n"
    "                 field names, or one JSON object per record. Without --output\n"
    "                 the records go to standard output.\n"
    "\n"
    "Encodings: text is written in the database's own form, code page 437 bytes for a\n"
    "code page 437 database and UTF-8 for a UTF-8 one (/E=UTF-8 in CFGBASE.cfg); TSV and\n"
    "JSON are always UTF-8 (code page 437 converted, UTF-8 text as stored). Typed terms\n"
    "(--query, --terms PREFIX) are UTF-8: converted to code page 437, or for a UTF-8\n"
    "database folded as its terms were.\n"
    "\n"
    "Exit status: 0 on success (0 hits included); 1 for a bad configuration, an invalid\n"
    "search-set file, a file made for other database files, a damaged database, a lack\n"
    "of disk space or a failed search; 2 for a usage error (with the position in EXPR);\n"
    "130 when interrupted.\n";

enum class Mode { SetFile, Query, ListIndexes, Terms };
enum class Format { Text, Tsv, Json };

struct Options {
    Mode mode = Mode::SetFile;
    std::string cfgbase, drive, setfile, query, save, output, index, prefix;
    bool have_prefix = false;
    long limit = -1;
    bool addresses = false, count_only = false, have_format = false;
    Format format = Format::Text;
    bool help = false, version = false;
};

struct UsageError {
    std::string message;
};

bool Flag(const std::string& a, const char* name) { return a == name; }

// The value of an option that takes one.
std::string Value(int argc, char** argv, int& i) {
    if (i + 1 >= argc) throw UsageError{std::string(argv[i]) + " needs a value"};
    return argv[++i];
}


Options ParseArgs(int argc, char** argv) {
    Options opt;
    std::vector<std::string> positional;
    int modes_given = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (Flag(a, "--help") || Flag(a, "-h")) {
            opt.help = true;
        } else if (Flag(a, "--version")) {
            opt.version = true;
        } else if (Flag(a, "--addresses")) {
            opt.addresses = true;
        } else if (Flag(a, "--count")) {
            opt.count_only = true;
        } else if (Flag(a, "--output")) {
            opt.output = Value(argc, argv, i);
        } else if (Flag(a, "--format")) {
            const std::string f = Value(argc, argv, i);
            opt.have_format = true;
            if (f == "text") opt.format = Format::Text;
            else if (f == "tsv") opt.format = Format::Tsv;
            else if (f == "json") opt.format = Format::Json;
            else throw UsageError{"--format takes text, tsv or json, not " + f};
        } else if (Flag(a, "--query")) {
            opt.query = Value(argc, argv, i);
            opt.mode = Mode::Query;
            ++modes_given;
        } else if (Flag(a, "--save")) {
            opt.save = Value(argc, argv, i);
        } else if (Flag(a, "--list-indexes")) {
            opt.mode = Mode::ListIndexes;
            ++modes_given;
        } else if (Flag(a, "--terms")) {
            opt.index = Value(argc, argv, i);
            opt.mode = Mode::Terms;
            ++modes_given;
            if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
                opt.prefix = argv[++i];
                opt.have_prefix = true;
            }
        } else if (Flag(a, "--limit")) {
            const std::string v = Value(argc, argv, i);
            const auto r = std::from_chars(v.data(), v.data() + v.size(), opt.limit);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || opt.limit < 0)
                throw UsageError{"--limit takes a number of terms, not " + v};
        } else if (a.rfind("--", 0) == 0) {
            throw UsageError{"unknown option " + a};
        } else {
            positional.push_back(a);
        }
    }
    if (opt.help || opt.version) return opt;
    if (positional.size() < 2) throw UsageError{"CFGBASE and DRIVE are needed"};
    opt.cfgbase = positional[0];
    opt.drive = positional[1];
    if (positional.size() == 3 && modes_given == 0) {
        opt.setfile = positional[2];
        ++modes_given;
    } else if (positional.size() > 2) {
        throw UsageError{"unexpected argument " + positional[2]};
    }
    if (modes_given != 1)
        throw UsageError{"give one of SETFILE, --query, --list-indexes and --terms"};
    const bool searching = opt.mode == Mode::SetFile || opt.mode == Mode::Query;
    if (!opt.save.empty() && opt.mode != Mode::Query) throw UsageError{"--save goes with --query"};
    if (opt.limit >= 0 && opt.mode != Mode::Terms) throw UsageError{"--limit goes with --terms"};
    if (!searching && (opt.addresses || opt.count_only || !opt.output.empty() || opt.have_format))
        throw UsageError{"--count, --addresses, --output and --format go with a query"};
    if (opt.have_format && opt.output.empty()) opt.output = "-";
    if (opt.count_only && (opt.addresses || !opt.output.empty()))
        throw UsageError{"--count prints the count only: no --addresses, --output or --format"};
    if (opt.addresses && opt.output == "-")
        throw UsageError{"--addresses and records on standard output do not mix"};
    return opt;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "delvekit-search: %s\n", plat::safe_text(message).c_str());
    return 1;
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "delvekit-search: %s\n(delvekit-search --help tells more)\n",
                 plat::safe_text(message).c_str());
    return 2;
}

// A usage error inside the expression: the message, the expression and a mark under the
// character it is about.
// utf8_positions: the position counts the bytes of the UTF-8 expression (as a UTF-8
// database's query is parsed), not its characters.
int QueryUsage(const std::string& expr, const dk::QueryProblem& problem, bool utf8_positions = false) {
    if (problem.pos == 0) return Usage("--query: " + problem.message);
    size_t pos = problem.pos;
    if (utf8_positions) {
        pos = 1;
        for (size_t i = 0; i + 1 < problem.pos && i < expr.size(); ++i)
            if ((static_cast<unsigned char>(expr[i]) & 0xC0) != 0x80) ++pos;
    }
    std::fprintf(stderr, "delvekit-search: --query: at character %zu: %s\n  %s\n  %*s^\n", pos,
                 plat::safe_text(problem.message).c_str(), plat::safe_text(expr).c_str(),
                 static_cast<int>(pos - 1), "");
    return 2;
}

// Text of the database (terms, and messages that repeat them) as UTF-8: code page 437
// converted, a UTF-8 database's text as it is, with any byte that is not UTF-8 as U+FFFD.
std::string DatabaseText(std::string_view text) {
    if (dk::DbTextBytes() == plat::TextForm::Cp437) return dk::fmt::Cp437ToUtf8(text);
    std::string out;
    dk::fmt::AppendWellFormedUtf8(out, text);
    return out;
}

void Note(const std::string& text) {
    std::fprintf(stderr, "delvekit-search: %s\n", plat::safe_text(DatabaseText(text)).c_str());
}

// Text for standard output; false when it could not all be written (a full disk, a closed
// pipe): the caller stops and fails.
bool WriteOut(std::string_view text) { return std::fwrite(text.data(), 1, text.size(), stdout) == text.size(); }

bool OpenSetFile(plat::File& file, const std::string& name) {
    return file.open_host(name, "r") || file.open(name, "r");
}

constexpr const char* kCannotWriteOut = "cannot write to standard output";

// Prints the record addresses of the first `hits` entries of the result file; what went
// wrong, or nothing.
std::string PrintAddresses(int32_t hits) {
    const std::string unreadable = std::string("could not read the result file ") + dk::Lfile;
    plat::File result;
    if (!result.open(dk::Lfile, "rb")) return unreadable;
    std::vector<dk::HitEntry> block(1 << 16);
    std::string out;
    for (int64_t left = hits; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
        if (result.read(block.data(), n * sizeof(dk::HitEntry)) != n * sizeof(dk::HitEntry))
            return unreadable;
        out.clear();
        for (size_t i = 0; i < n; ++i) {
            out += std::to_string(block[i].RecordAddr);
            out += '\n';
        }
        if (!WriteOut(out)) return kCannotWriteOut;
        if (interrupted) return "stopped";
        left -= static_cast<int64_t>(n);
    }
    return {};
}

std::string_view Unpadded(std::string_view term) {
    while (!term.empty() && term.back() == ' ') term.remove_suffix(1);
    while (!term.empty() && term.front() == ' ') term.remove_prefix(1);
    return term;
}

// A term as a script types it: without the blanks that pad it.
std::string ShownTerm(std::string_view term) { return DatabaseText(Unpadded(term)); }
// A name of the configuration file (in the database's text form) without its padding.
std::string ShownName(std::string_view name) { return dk::fmt::ConfigTextUtf8(Unpadded(name), dk::DbTextBytes()); }

// Text from the command line (UTF-8) in code page 437, as the builder converts record text.
bool ToCp437(const std::string& arg, std::string& out) {
    int replaced = 0;
    out = plat::utf8_to_cp437(arg, &replaced);
    return replaced == 0;
}

// Typed text (UTF-8) in the database's text form: code page 437 as the builder converts
// it, or UTF-8 as typed (the term rule folds it). False for a character code page 437
// lacks, or for bytes that are not UTF-8.
bool ToDatabaseText(const std::string& arg, std::string& out) {
    if (dk::DbTextBytes() == plat::TextForm::Cp437) return ToCp437(arg, out);
    out = arg;
    return dk::fmt::FirstInvalidUtf8(arg) == std::string::npos;
}

std::string UntypableText() {
    return dk::DbTextBytes() == plat::TextForm::Cp437 ? "a character that code page 437 does not have"
                                                            : "text that is not UTF-8";
}

int ListIndexes() {
    int status = 0;
    for (size_t i = 0; i < dk::Index.size(); ++i) {
        const dk::IndexData& ix = dk::Index[i];
        const std::string kind = ix.Type == '1' ? "numeric" : ix.Type == '3' ? "text" : "type " + std::string(1, ix.Type);
        std::string terms;
        if (dk::OpenTermWindow(static_cast<int>(i))) {
            terms = std::to_string(dk::TW.tot_terms);
        } else {
            terms = "-";
            status = Fail("index " + ix.Name + " is damaged: " + dk::TW.problem);
        }
        const bool has_field = ix.DataFieldNum >= 0 && static_cast<size_t>(ix.DataFieldNum) < dk::Fields.size();
        const std::string field = has_field ? ShownName(dk::Fields[static_cast<size_t>(ix.DataFieldNum)].Name) : "-";
        if (!WriteOut(ShownName(ix.Name) + '\t' + kind + '\t' + terms + '\t' + field + '\n')) return Fail(kCannotWriteOut);
    }
    return status;
}

int ListTerms(const Options& opt) {
    std::string index, prefix;
    if (!ToDatabaseText(opt.index, index)) return Usage("--terms: " + UntypableText());
    if (!ToDatabaseText(opt.prefix, prefix)) return Usage("--terms: " + UntypableText());
    const int ndx = dk::FindIndexByName(index);
    if (ndx < 0) return Usage("--terms: no index named " + opt.index);
    if (!dk::OpenTermWindow(ndx)) return Fail("index " + dk::Index[ndx].Name + " is damaged: " + dk::TW.problem);
    const bool text = dk::TW.type == '3';
    prefix = dk::words::FoldTerm(dk::DbWords, prefix);
    if (opt.have_prefix) {
        if (dk::TW.type == '1' && prefix.find_first_not_of("0123456789.") != std::string::npos)
            return Usage("--terms: index " + opt.index + " holds numbers: only digits and '.'");
        const dk::Locate r = dk::LocateTerm(prefix);
        if (r == dk::Locate::Failed) return Fail("index " + dk::Index[ndx].Name + " is damaged: " + dk::TW.problem);
        if (r == dk::Locate::Beyond) return 0;
    }
    std::string out;
    for (long shown = 0; opt.limit < 0 || shown < opt.limit; ++shown) {
        const dk::LV2Struct& e = dk::LV2Info[static_cast<size_t>(dk::TW.termnum)];
        const std::string_view term = dk::TermText(e.Term, sizeof e.Term);
        if (opt.have_prefix && text && dk::CompareTerm(term, prefix) != 0) break;
        out += ShownTerm(term);
        out += '\t';
        out += std::to_string(e.Count);
        out += '\n';
        if (out.size() > 60000) {
            if (!WriteOut(out)) return Fail(kCannotWriteOut);
            out.clear();
        }
        const dk::Step s = dk::StepTermDown();
        if (s == dk::Step::Failed) {
            WriteOut(out);
            return Fail("index " + dk::Index[ndx].Name + " is damaged: " + dk::TW.problem);
        }
        if (s == dk::Step::Stayed) break;
    }
    return WriteOut(out) ? 0 : Fail(kCannotWriteOut);
}

// The query from a search-set file, as File/Load reads it.
int LoadSetFile(const Options& opt) {
    plat::File setfile;
    if (!OpenSetFile(setfile, opt.setfile))
        return Fail("cannot open search-set file " + opt.setfile +
                    (plat::is_other_than_file(opt.setfile) ? ": it is not a regular file" : ""));
    dk::SetFileOutcome outcome;
    switch (dk::ReadSetFile(setfile, &outcome)) {
        case dk::kSetFileLoaded:
            // Sets left out would change the answer: the file cannot be run as saved.
            if (outcome.dropped > 0)
                return Fail(opt.setfile + ": holds " + std::to_string(dk::NumSets + static_cast<int>(outcome.dropped)) +
                            " sets; a query holds at most 14");
            return 0;
        case dk::kSetFileInvalid:
            return Fail(opt.setfile + ": not a valid search-set file" +
                        (outcome.problem.empty() ? "" : ": " + outcome.problem));
        case dk::kSetFileMismatch:
            return Fail(opt.setfile + ": made for other database files (database info mismatch)");
        default: return Fail("cannot examine the database files named in " + opt.cfgbase + ".cfg");
    }
}

// The expression's sets in the database's text form: its terms and index names as the
// database holds text.
int ParseInDatabaseForm(const Options& opt, std::vector<dk::QuerySet>& sets) {
    std::string expr;
    if (!ToDatabaseText(opt.query, expr)) return Usage("--query: " + UntypableText());
    dk::QueryProblem problem;
    sets.clear();
    const bool utf8 = dk::DbTextBytes() == plat::TextForm::Utf8;
    if (!dk::ParseQuery(expr, sets, problem)) return QueryUsage(opt.query, problem, utf8);
    return 0;
}

// The query from --query, and --save.
int MakeQuery(const Options& opt, const std::vector<dk::QuerySet>& sets) {
    std::vector<std::string> notes;
    dk::QueryProblem problem;
    switch (dk::ResolveQuery(sets, notes, problem)) {
        case dk::ResolveResult::Resolved: break;
        case dk::ResolveResult::Usage: return QueryUsage(opt.query, problem, dk::DbTextBytes() == plat::TextForm::Utf8);
        case dk::ResolveResult::Damaged: return Fail(problem.message);
    }
    for (const auto& n : notes) Note(n);
    if (!opt.save.empty()) {
        plat::ReplacementFile file;  // an old file stays until the new one is complete
        if (!file.open_host(opt.save)) return Fail("cannot create search-set file " + opt.save);
        if (dk::WriteSetFile(file.file()) != 1 || !file.commit())
            return Fail("could not write search-set file " + opt.save);
    }
    return 0;
}

// The layout of --format for the records.
dk::RecordFormatter Formatter(Format format, std::vector<std::string>& names) {
    names.clear();
    for (const auto& f : dk::Fields) names.push_back(f.FullName.empty() ? f.Name : f.FullName);
    switch (format) {
        case Format::Tsv:
            return [&names](std::string& out, std::span<const uint8_t> r) {
                dk::fmt::AppendTsvRecord(out, r, names, dk::DbTextBytes());
            };
        case Format::Json:
            return [&names](std::string& out, std::span<const uint8_t> r) {
                dk::fmt::AppendJsonRecord(out, r, names, dk::DbTextBytes());
            };
        case Format::Text: break;
    }
    return {};
}

int SearchAndReport(const Options& opt) {
    int32_t hits = 0;
    if (dk::NumSets > 0) {
        StderrReport report;
        dk::SearchOptions options;
        options.write_result = opt.addresses || !opt.output.empty();  // else only the count is wanted
        hits = dk::ExecuteSearch(report, options);
        if (hits == dk::kSearchCancelled) {
            dk::DeleteTempFiles();
            return Interrupted("search cancelled");
        }
        if (hits == -1) {
            dk::DeleteTempFiles();
            return Fail("not enough disk space to run search");
        }
        if (hits < 0) {
            dk::DeleteTempFiles();
            return Fail(report.failure_text);
        }
        if (!report.damaged_text.empty()) {
            dk::DeleteTempFiles();
            return Fail(report.damaged_text);
        }
    }
    // With the records on standard output the count goes to standard error.
    std::fprintf(opt.output == "-" ? stderr : stdout, "%ld\n", static_cast<long>(hits));
    const std::string unlisted = opt.addresses ? PrintAddresses(hits) : std::string();
    if (interrupted) {
        dk::DeleteTempFiles();
        return Interrupted("output stopped");
    }
    if (std::fflush(stdout) != 0 && unlisted.empty()) {
        dk::DeleteTempFiles();
        return Fail(kCannotWriteOut);
    }
    if (!opt.output.empty()) {
        std::vector<std::string> names;
        const dk::RecordFormatter format = Formatter(opt.format, names);
        std::string head;
        if (opt.format == Format::Tsv) dk::fmt::AppendTsvHeader(head, names, dk::DbTextBytes());
        const std::string failure = dk::WriteAllHitsToHostFile(opt.output, format, head,
                                                               [](int64_t, int64_t) { return interrupted == 0; });
        if (!failure.empty()) {
            dk::DeleteTempFiles();
            return interrupted ? Interrupted("output stopped, nothing written") : Fail(failure);
        }
    }
    dk::DeleteTempFiles();
    if (!unlisted.empty()) return Fail(unlisted);
    return 0;
}

// Start-up as the program's, its messages on standard error; 0 when the session runs,
// else the exit status.
int StartSession(const Options& opt) {
    dk::BatchStartUpReport report;
    try {
        dk::StartUpBatch({"delvekit-search", opt.cfgbase, opt.drive}, report);
    } catch (const plat::ProgramExit& e) {
        for (const auto& m : dk::ExitMessages()) std::fprintf(stderr, "%s\n", plat::safe_text(m).c_str());
        if (dk::ExitMessages().empty())
            std::fprintf(stderr, "delvekit-search: cannot start a session on %s.cfg\n",
                         plat::safe_text(opt.cfgbase).c_str());
        return e.status == 2 ? 2 : 1;
    }
    for (const auto& w : report.warnings) Note(w);
    return 0;
}

// The run's own hit files: unique names in the current directory (or $TMPDIR, or /tmp,
// where the current directory cannot be written), so that runs side by side never share
// one and none touches a program's; removed on every exit. False when none can be made.
bool UseOwnHitFiles() {
    std::vector<std::string> dirs{"."};
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) dirs.emplace_back(tmp);
    dirs.emplace_back("/tmp");
    for (const std::string& dir : dirs) {
        std::vector<std::string> made;
        for (const char* suffix : {".lft", ".rit", ".hit", ".mrg"}) {
            const auto path = plat::create_unique_file(dir, ".delvekit-search-", suffix);
            if (!path) break;
            made.push_back(*path);
        }
        if (made.size() == 4) {
            std::string* const names[] = {&dk::Lfile, &dk::Rfile, &dk::HitsFile, &dk::MergedFile};
            for (size_t i = 0; i < made.size(); ++i) *names[i] = plat::to_dos_path(made[i]);
            plat::remove_if_killed(made);
            return true;
        }
        for (const auto& p : made) std::remove(p.c_str());
    }
    return false;
}

// Removes the run's hit files whichever way the run ends.
struct HitFilesRemoved {
    ~HitFilesRemoved() { dk::DeleteTempFiles(); }
};

// An output or set file may not replace a file of the database or a hit file.
int RefuseProtectedTargets(const Options& opt) {
    for (const std::string* target : {&opt.output, &opt.save}) {
        if (target->empty() || *target == "-") continue;
        const std::string what = dk::ProtectedFileAt(*target);
        if (!what.empty()) return Fail("will not write over " + *target + ": it is " + what);
    }
    return 0;
}

int Run(const Options& opt) {
    std::vector<dk::QuerySet> sets;
    if (opt.mode == Mode::Query) {  // a wrong expression needs no database
        std::string expr;
        const bool convertible = ToCp437(opt.query, expr);
        if (!convertible) expr = opt.query;  // the database's form decides below
        dk::QueryProblem problem;
        if (!dk::ParseQuery(expr, sets, problem)) return QueryUsage(opt.query, problem, !convertible);
    }
    dk::ResetSession();
    dk::ExitMessages().clear();
    plat::load_drive_environment();
    CatchStopSignals();
    if (!UseOwnHitFiles()) return Fail("cannot create temporary hit files here, in $TMPDIR or in /tmp");
    const HitFilesRemoved removed;
    if (const int status = StartSession(opt)) return status;
    if (const int status = RefuseProtectedTargets(opt)) return status;
    switch (opt.mode) {
        case Mode::ListIndexes: return ListIndexes();
        case Mode::Terms: return ListTerms(opt);
        case Mode::SetFile:
            if (const int status = LoadSetFile(opt)) return status;
            break;
        case Mode::Query:
            if (const int status = ParseInDatabaseForm(opt, sets)) return status;
            if (const int status = MakeQuery(opt, sets)) return status;
            break;
    }
    return SearchAndReport(opt);
}

}  // namespace

namespace dk {

int RunSearchTool(int argc, char** argv) {
    Options opt;
    try {
        opt = ParseArgs(argc, argv);
    } catch (const UsageError& e) {
        return Usage(e.message);
    }
    if (opt.help) return std::fputs(kUsage, stdout) >= 0 ? 0 : Fail(kCannotWriteOut);
    if (opt.version) return std::printf("delvekit-search %s\n", kDelvekitVersion) >= 0 ? 0 : Fail(kCannotWriteOut);
    return Run(opt);
}

int FinishSearchToolOutput(int status) {
    const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    const bool closed = std::fclose(stdout) == 0;
    if (written && closed) return status;
    std::fprintf(stderr, "delvekit-search: %s\n", kCannotWriteOut);
    return status == 0 ? 1 : status;
}

}  // namespace dk

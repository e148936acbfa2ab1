// delvekit-build: builds DELVEKIT databases, checks them, compiles help files and makes
// synthetic corpora.
#include <unistd.h>  // isatty: the progress line is shown only on a terminal

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>

#include "dkbuild.h"
#include "internal.h"
#include "platform/safe_text.h"
#include "version.h"

namespace {

using namespace dkbuild;
using plat::safe_text;  // every name and input text a message repeats

// Runs the command line of the builder: main splits the arguments into an Args, picks the
// subcommand by its name and returns what its cmd_ function returns. Those functions check their
// options, hand the work to the library and turn its result into messages and an exit status: 0
// for success, 1 when the work failed, 2 when the command line was wrong. Names and input texts
// pass through safe_text before they reach the terminal. The build command is the one with shared
// state, since its reader, its warnings and the progress line meet on stderr under one mutex.
const char* const kUsage = R"(delvekit-build - makes DELVEKIT databases

  delvekit-build --help | --version
      Prints this help, or the release, and ends.

  delvekit-build build [--def FILE] INPUT... -o DIR
                       [--format tagged|csv|dictd|jsonl|folder]
                       [--delimiter C] [--base NAME] [--title TEXT] [--memory MB]
                       [--threads N] [--cut-long-fields] [--lenient] [--quiet]
                       [--encoding auto|cp437|utf-8] [--keep-accents]
      Builds a database into DIR from the inputs: the configuration file
      BASE.cfg, BASE.PST (postings), BASE.LV2 and BASE.LV3 (index levels),
      BASE.REC (records), BASE.HLP (database help), BASE.YRS (year table,
      when defined), BASE.SKP (skip file, see skips) and BASE.CRC (check
      file, see checksums). The definition file (format: tools/DEFINITION.md) names
      the fields, indexes, browse formats, help texts and the year table.
      Without --def the definition is inferred from the first input: for a
      tagged text or CSV file its fields, an index of all words, an index of
      the first field's values and numeric indexes for numeric fields; for a
      dictd dictionary the fields of its entries. The input format follows the
      file name (a folder: the documents below it; .csv: CSV with a header row;
      .index, .dict, .dict.dz: dictd dictionary; .jsonl, .ndjson: JSON Lines,
      one object per line, nested objects as dotted names, arrays as repeated
      values; otherwise tagged text) unless --format is given.
      A folder's records are its readable text files, in sorted order: plain
      text, Markdown (.md), HTML (.html, .htm; libxml2's parser, no network),
      each also gzip-compressed (.gz), with the fields Path, Title (<title> or
      first heading, else the file name), Modified (the day, UTC; its year in
      a numeric index), Part and Text (a text over 50,000 bytes is split into
      parts of one record each). A file is binary, and left out, when its
      first 8 KiB hold a zero byte or (but in HTML) bytes that are not UTF-8;
      a file whose text passes 32 MiB is left out, and a .gz is never inflated
      further. Links are followed only to files and folders inside the folder,
      each read once; files left out are counted by reason and named. DIR is
      left out when it lies inside the folder (it may not be the folder). A CSV
      file's delimiter (, ; tab |) is found from its header row unless
      --delimiter gives it ("tab" for a tab). A CSV row with fewer values
      than the header has columns stops the build, naming its line, unless
      --lenient leaves the missing values empty (and says how many rows).
      Every CSV column is a field; names are cut to 11 characters where
      needed, and JSON and TSV output use the column's full name. --memory bounds the postings
      held in memory before they are sorted on disk (default 256); --threads
      the threads that read, prepare and file records (default: from the
      CPUs, at most 9; the database is the same for any number). A record
      over 65,535 bytes stops the build, unless --cut-long-fields cuts its
      longest fields to fit (each cut record is listed). A build the program
      would refuse (no index with a term, ...) fails and leaves nothing
      behind. On a terminal, stderr shows the progress (records, rate, share
      read and time left), unless --quiet. Prints the delvekit command that
      opens the database as the last line.
      Inputs are UTF-8. --encoding chooses the database's text form
      (default: the definition's Encoding, else auto): cp437 writes records
      and terms in code page 437, the program's original form, turning
      characters the code page lacks into a near form (o for ø) or "?", with
      a warning that counts and shows them; utf-8 keeps every character,
      records and terms in UTF-8 (NFC), and marks the configuration file
      with the command /E=UTF-8; auto writes code page 437 when every
      character has a code page 437 form, else UTF-8, and says so in one
      line. Terms of a UTF-8 database are capitals without diacritics
      (Crème, CREME and creme find the same records); --keep-accents (or
      the definition's "Accents: keep") keeps them apart, and marks the
      configuration with /A=KEEP so that the program folds typed text the
      same way.

  delvekit-build infer INPUT [-o FILE] [--format F] [--delimiter C] [--lenient]
      Writes the definition that build would infer, to edit and pass to --def.

  delvekit-build check CFGFILE [--root DIR] [--strict]
      Checks a database through its configuration file, by the program's
      rules: the configuration, directory and term order, counts and posting
      addresses, the records that postings and the year table point at, the
      year table, the help file, the skip file when there is one. Errors are
      what would make the program refuse the database, read outside a file
      or show a wrong result (a skip file that does not match the postings
      is one); notes are what it handles correctly but this builder does not
      write (unsorted postings, term forms, terms without postings); in a
      UTF-8 database (/E=UTF-8) bytes of records or terms that are not UTF-8
      are errors, text not in NFC a note. DIR is
      the directory of the database drive (default: the directory of
      CFGFILE). Exit status 1 when there are errors (with --strict: errors
      or notes).

  delvekit-build skips CFGFILE [--root DIR] [--quiet]
      Writes the skip file of a database (the posting file's name with the
      extension SKP), as build does at its end: for every term of at least
      4096 postings in sorted order, the record of every 128th posting, so
      that a search for a frequent term together with a rare one skips
      through the long list instead of reading it whole. Lists out of order
      are left out (each named, unless --quiet). For a database made before
      skip files or by another tool; run it again whenever the posting file
      changes.

  delvekit-build checksums CFGFILE [--root DIR] [--quiet]
      Writes the check file of a database (the posting file's name with the
      extension CRC), as build does at its end: a CRC-32C of every 1 KiB of
      the posting file, of each index's term blocks and directory records
      and of the year table. The program and delvekit-search verify what
      they read against it and fail a search (naming the file and the bytes)
      on a mismatch; without it they say once that nothing is verified. For
      a database made before check files; run it again whenever a database
      file changes.

  delvekit-build help SOURCE -o FILE
      Compiles a help source into a help file. The source is UTF-8 text; a
      line "@topic N" starts topic N; lines before the first are comments;
      {text} is shown highlighted; \{ \} \\ stand for the characters; lines
      hold at most 77 characters, topics at most 511 lines.

  delvekit-build generate --records N [--seed S] [--vocabulary V] -o FILE
                          [--definition DEF] [--base NAME] [--no-year-table]
                          [--multi-script]
      Writes a synthetic corpus of N records as tagged text (deterministic
      for a seed) and, with --definition, a definition file for it. The year
      table is included when N <= 32767 unless --no-year-table is given.
      --multi-script draws the words from five scripts (Latin, Polish,
      Greek, Cyrillic, Japanese), every record mixing them, as UTF-8.

  Tagged text: records separated by blank lines, lines "Field: value", lines
  beginning with white space continue the value, a line " ." is an empty line
  (a paragraph break).
)";

// The command line after the subcommand. Positional words keep their order, an option given twice
// keeps its last value, and flags are found by their exact text. Option names are stored with
// their dashes, so look-ups must include them, as in get("--base").
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::vector<std::string> flags;
    bool has(const std::string& f) const { return std::find(flags.begin(), flags.end(), f) != flags.end(); }
    std::string get(const std::string& k, const std::string& def = "") const {
        const auto it = options.find(k);
        return it == options.end() ? def : it->second;
    }
};

// Options taking a value; everything else beginning with "--" is a flag.
bool parse_args(int argc, char** argv, int from, Args& a, std::string& err) {
    static const char* with_value[] = {"-o", "--def", "--format", "--base", "--title", "--memory", "--root",
                                       "--records", "--seed", "--vocabulary", "--definition", "--delimiter", "--threads",
                                       "--encoding"};
    for (int i = from; i < argc; ++i) {
        const std::string s = argv[i];
        // Looked up before the test for "--", because nearly all of these names begin that way and
        // would otherwise end up among the flags, with their values among the positional words.
        if (std::find(std::begin(with_value), std::end(with_value), s) != std::end(with_value)) {
            if (i + 1 >= argc) {
                err = s + " needs a value";
                return false;
            }
            // The next word is the value whatever it looks like: "--base --quiet" sets the base
            // name to "--quiet" and leaves the flag unset. The increment keeps the loop from
            // reading the value again as a word of its own.
            a.options[s] = argv[++i];
        } else if (s.rfind("--", 0) == 0) {
            a.flags.push_back(s);
        } else {
            a.positional.push_back(s);
        }
    }
    return true;
}

// Takes plain digits only, with no sign, blank or unit. Eighteen digits stay below the largest
// long long, which has nineteen, so stoll cannot throw for range. On false, out is left as it was.
bool long_number(const std::string& s, long long& out) {
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoll(s);
    return true;
}

// The directory this executable lies in, from Linux's /proc link and not from argv[0], which may
// be a bare name found through PATH. When the link cannot be read the current directory stands in.
std::string program_dir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// One status line on stderr, rewritten in place. It stays silent when switched off or when stderr
// is not a terminal, so logs do not fill with it. The class takes no lock itself: callers on
// several threads must hold one around show and clear, as cmd_build does.
class Progress {
public:
    explicit Progress(bool on) : on_(on && isatty(STDERR_FILENO)) {}
    void show(const std::string& s) {
        if (!on_) return;
        // The carriage return goes back to the start of the line, and the format both pads and
        // cuts to 70 bytes, so a short text wipes out a longer one before it and a long one does
        // not wrap on a usual terminal.
        std::fprintf(stderr, "\r%-70.70s", safe_text(s).c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    void clear() {
        // Blanks the line and returns to its start, so that the next message does not begin behind
        // leftover text. Without a shown line it prints nothing, which makes repeated calls
        // harmless to the output.
        if (shown_) std::fprintf(stderr, "\r%-70s\r", "");
        shown_ = false;
    }

private:
    bool on_;
    bool shown_ = false;
};

// The reading of the inputs, for the progress line: records so far, how much of the
// inputs' bytes is read, since when.
class ImportMeter {
public:
    using Clock = std::chrono::steady_clock;
    // The meter is owned both here and by the reader it is given to. The reader raises its byte
    // count while count_record sums over the meters, so all inputs must be added through here to
    // be part of the share read.
    std::shared_ptr<InputMeter> add_input() { return meters_.emplace_back(std::make_shared<InputMeter>()); }
    // Counts a record; the progress line when it is time to show it again, else "".
    std::string count_record() {
        ++records_;
        // The clock is looked at for record 1 and then for records 64, 128 and so on, which keeps
        // the cost per record to a count and a division.
        if (records_ % kCheckEvery != 0 && records_ != 1) return "";
        const auto now = Clock::now();
        // Of the records that get this far, one is shown when 250 ms have passed since the last
        // line. The first record is shown at once, so that a slow input gives a sign of life.
        if (now - shown_ < kShowEvery && records_ != 1) return "";
        shown_ = now;
        uint64_t done = 0, total = 0;
        bool sized = true;
        for (const auto& m : meters_) {
            done += m->done;
            total += m->total;
            // One input of unknown size makes the sum of sizes meaningless. In that case 0 is
            // passed as the total below instead of a sum that is too small, which would show too
            // large a share.
            sized = sized && m->total > 0;
        }
        const double seconds = std::chrono::duration<double>(now - start_).count();
        return import_progress_line(records_, seconds, done, sized ? total : 0);
    }

private:
    static constexpr long long kCheckEvery = 64;  // records between looks at the clock
    static constexpr auto kShowEvery = std::chrono::milliseconds(250);
    std::vector<std::shared_ptr<InputMeter>> meters_;
    long long records_ = 0;
    // The clock of the rate starts when the meter is made, which cmd_build does as it opens the
    // inputs, so time spent on inferring the definition does not count.
    Clock::time_point start_ = Clock::now(), shown_{};
};

// The input format of --format, or nullopt (by file name); false on an unknown name.
bool input_format_option(const Args& a, std::optional<InputFormat>& forced) {
    const std::string f = a.get("--format");
    // Success with forced left empty: the callers then choose a format for each input by its name,
    // while a given format holds for all of them.
    if (f.empty()) return true;
    if (f == "tagged") forced = InputFormat::Tagged;
    else if (f == "csv") forced = InputFormat::Csv;
    else if (f == "dictd") forced = InputFormat::Dictd;
    else if (f == "jsonl") forced = InputFormat::Jsonl;
    else if (f == "folder") forced = InputFormat::Folder;
    else {
        std::cerr << "delvekit-build: unknown input format \"" << safe_text(f) << "\" (tagged, csv, dictd, jsonl, folder)\n";
        return false;
    }
    return true;
}

// The CSV delimiter of --delimiter: one character, or "tab"; 0 when not given.
bool delimiter_option(const Args& a, char& delimiter) {
    const std::string d = a.get("--delimiter");
    delimiter = 0;
    if (d.empty()) return true;
    // Both the word and the two characters \t are taken, since a real tab is awkward to type in a
    // shell.
    if (d == "tab" || d == "\\t") delimiter = '\t';
    else if (d.size() == 1 && d[0] != '"' && d[0] != '\n' && d[0] != '\r') delimiter = d[0];
    else {
        std::cerr << "delvekit-build: --delimiter takes one character (or \"tab\"), not a quote or a line end\n";
        return false;
    }
    return true;
}

// Settles the definition first, then lays the command line's options over it, and last runs the
// build with callbacks for progress, warnings and opening the inputs. Option errors return 2
// before the build starts, so a mistyped number does not touch the output directory from here.
int cmd_build(const Args& a) {
    const std::string out = a.get("-o");
    if (a.positional.empty() || out.empty()) {
        std::cerr << "delvekit-build build: give the inputs and -o DIR (see --help)\n";
        return 2;
    }
    std::optional<InputFormat> forced;
    char delimiter = 0;
    if (!input_format_option(a, forced) || !delimiter_option(a, delimiter)) return 2;
    DefinitionResult dr;
    // Inference looks at the first input alone, so with several inputs their order decides the
    // fields and indexes when no definition file is given.
    if (const std::string def = a.get("--def"); !def.empty()) dr = read_definition_file(def);
    else dr = infer_definition(a.positional[0], forced.value_or(*input_format_for(a.positional[0])), delimiter, a.has("--lenient"));
    if (!dr.ok) {
        std::cerr << "delvekit-build: " << safe_text(dr.error) << "\n";
        return 1;
    }
    // From here the command line has the last word. The delimiter and the two switches below are
    // set whether given or not, while base, title, memory, threads and encoding replace the
    // definition's values only when their option is present.
    DbDefinition def = dr.def;
    def.csv_delimiter = delimiter;
    def.lenient = a.has("--lenient");
    def.cut_long_fields = a.has("--cut-long-fields");
    def.output_dir = out;
    if (const std::string b = a.get("--base"); !b.empty()) def.base = b;
    if (const std::string t = a.get("--title"); !t.empty()) def.title = t;
    if (const std::string m = a.get("--memory"); !m.empty()) {
        long long mb = 0;
        if (!long_number(m, mb) || mb < 1 || mb > 1 << 20) {
            std::cerr << "delvekit-build: --memory takes a number of megabytes\n";
            return 2;
        }
        // Megabytes to bytes by a shift: 256 becomes 268,435,456. The upper bound of 1,048,576
        // checked above keeps the result at 2^40 bytes, within a 64-bit size_t.
        def.memory_budget = static_cast<size_t>(mb) << 20;
    }
    if (const std::string t = a.get("--threads"); !t.empty()) {
        long long n = 0;
        if (!long_number(t, n) || n < 1 || n > 64) {
            std::cerr << "delvekit-build: --threads takes a number from 1 to 64\n";
            return 2;
        }
        def.threads = static_cast<unsigned>(n);
    }
    if (const std::string e = a.get("--encoding"); !e.empty()) {
        const auto enc = encoding_named(e);
        if (!enc) {
            std::cerr << "delvekit-build: --encoding takes cp437, utf-8 or auto, not \"" << safe_text(e) << "\"\n";
            return 2;
        }
        def.encoding = *enc;
    }
    // The flag can only switch accents on. Without it the definition's own setting stands.
    if (a.has("--keep-accents")) def.word_rule.keep_accents = true;
    Progress progress(!a.has("--quiet"));
    // The input is read on a thread of its own: its warnings and the progress line take turns.
    // While it reads, the line is the reading's; then the builder's steps.
    std::mutex terminal;
    // Atomic because the reading thread clears it while the builder's callback may be testing it
    // on another thread.
    std::atomic<bool> reading{false};
    def.progress = [&](const std::string& s) {
        // Steps reported during the reading are dropped, not queued, or the two sources would
        // overwrite each other on the same line.
        if (reading) return;
        const std::lock_guard<std::mutex> hold(terminal);
        progress.show(s);
    };
    // Takes the lock, wipes the progress line and then prints, so that the warning starts on a
    // clean line. The progress line comes back with its next update. As the mutex is not
    // recursive, this must not be called by code that already holds it.
    auto warn = [&](const std::string& w) {
        const std::lock_guard<std::mutex> hold(terminal);
        progress.clear();
        std::cerr << "delvekit-build: warning: " << safe_text(w) << "\n";
    };
    def.warn = warn;
    // Opens the inputs in the order they were given and joins them into one source. It works with
    // the definition handed to it, not the one captured outside, and each call makes a fresh meter
    // and fresh readers, so counts begin again at zero.
    const InputOpener open = [&](const DbDefinition& d, std::string* error) -> std::function<bool(Record&)> {
        auto meter = std::make_shared<ImportMeter>();
        std::vector<std::function<bool(Record&)>> inputs;
        for (const auto& in : a.positional) {
            auto src = open_input(in, forced.value_or(*input_format_for(in)), d, error, d.warn, meter->add_input());
            // An empty function tells the builder that opening failed, with the reason in error.
            // The reading flag is not yet set here, so the builder's own progress stays visible.
            if (!src) return {};
            inputs.push_back(std::move(src));
        }
        reading = true;
        // The meter is shared into the lambda and lives as long as it does, but the flag, the
        // mutex and the progress line are locals of cmd_build held by reference. The source must
        // therefore not be called after cmd_build returns.
        return [next = chain_inputs(std::move(inputs)), meter, &reading, &terminal, &progress](Record& r) {
            if (!next(r)) {
                // The end of the last input hands the progress line back to the builder's steps.
                reading = false;
                return false;
            }
            // Counting happens before the lock is taken, so records that bring no new line, nearly
            // all of them in a large input, do not wait for the terminal.
            if (const std::string line = meter->count_record(); !line.empty()) {
                const std::lock_guard<std::mutex> hold(terminal);
                progress.show(line);
            }
            return true;
        };
    };
    const BuildResult r = build_database_inputs(def, open, out);
    // Removes the last progress line on both outcomes, before the error or the summary is printed.
    progress.clear();
    if (!r.ok) {
        std::cerr << "delvekit-build: " << safe_text(r.error) << "\n";
        return 1;
    }
    if (!r.text_form_note.empty()) std::cerr << "delvekit-build: " << safe_text(r.text_form_note) << "\n";
    for (const auto& w : r.warnings) std::cerr << "delvekit-build: warning: " << safe_text(w) << "\n";
    std::cerr << "delvekit-build: " << r.records << " records, " << r.postings << " postings written to " << safe_text(out) << "\n";
    // The command goes to stdout while the messages above go to stderr, so a script can capture it
    // alone. It names the delvekit program in this executable's own directory.
    std::cout << delvekit_command(program_dir() + "/delvekit", def.base, out) << "\n";
    return 0;
}

// Calls the inference with the same arguments as cmd_build does without --def. A --delimiter given
// here does not carry over to a later build with the edited definition, as cmd_build takes that
// setting from its own command line.
int cmd_infer(const Args& a) {
    if (a.positional.size() != 1) {
        std::cerr << "delvekit-build infer: give one input file\n";
        return 2;
    }
    std::optional<InputFormat> forced;
    char delimiter = 0;
    if (!input_format_option(a, forced) || !delimiter_option(a, delimiter)) return 2;
    const auto dr = infer_definition(a.positional[0], forced.value_or(*input_format_for(a.positional[0])), delimiter, a.has("--lenient"));
    if (!dr.ok) {
        std::cerr << "delvekit-build: " << safe_text(dr.error) << "\n";
        return 1;
    }
    const std::string text = format_definition(dr.def);
    if (const std::string o = a.get("-o"); !o.empty()) {
        std::ofstream f(o, std::ios::binary);
        if (!(f << text)) {
            std::cerr << "delvekit-build: cannot write " << safe_text(o) << "\n";
            return 1;
        }
    } else {
        // Without -o the definition goes to stdout, where it can be viewed or piped. Messages go
        // to stderr and do not mix with it.
        std::cout << text;
    }
    return 0;
}

// The directory of the database drive: --root, else the configuration file's directory.
std::string database_root(const Args& a, const std::string& cfg) {
    std::string root = a.get("--root");
    if (root.empty()) {
        root = std::filesystem::path(cfg).parent_path().string();
        // A bare file name such as "BOOKS.cfg" has an empty parent path, which stands for the
        // current directory.
        if (root.empty()) root = ".";
    }
    return root;
}

// Prints the findings on stdout, problems before notes, and the count of a failed check on stderr.
// With --strict notes count as errors too, both in the exit status and in the wording of their
// prefix.
int cmd_check(const Args& a) {
    if (a.positional.size() != 1) {
        std::cerr << "delvekit-build check: give the configuration file\n";
        return 2;
    }
    const std::string cfg = a.positional[0];
    const std::string root = database_root(a, cfg);
    const CheckReport r = check_database(cfg, root);
    const bool strict = a.has("--strict");
    // Errors as they are, notes marked: a line that begins with the configuration file's
    // name says that the program refuses the configuration.
    for (const auto& p : r.problems) std::cout << safe_text(p) << "\n";
    for (const auto& n : r.notes) std::cout << (strict ? "note (an error with --strict): " : "note: ") << safe_text(n) << "\n";
    if (!r.ok(strict)) {
        std::cerr << "delvekit-build: " << r.problems.size() << " error(s)";
        if (strict) std::cerr << " and " << r.notes.size() << " note(s)";
        std::cerr << " in " << safe_text(cfg) << "\n";
        return 1;
    }
    // Reached with notes present when --strict is off, so their number is added to the line. A
    // negative skip_lists means that there is no skip file, which is not the same as a skip file
    // of 0 lists.
    std::cout << safe_text(cfg) << ": sound (" << r.records << " records, " << r.terms << " terms, " << r.postings << " postings"
              << (r.skip_lists < 0 ? "; no skip file" : "; skip file of " + std::to_string(r.skip_lists) + " lists")
              << (r.notes.empty() ? "" : "; " + std::to_string(r.notes.size()) + " note(s)") << ")\n";
    return 0;
}

// Lists that were left out are notes, not failures: the exit status stays 0, and with --quiet they
// are not mentioned at all.
int cmd_skips(const Args& a) {
    if (a.positional.size() != 1) {
        std::cerr << "delvekit-build skips: give the configuration file\n";
        return 2;
    }
    const std::string cfg = a.positional[0];
    const SkipResult r = write_skip_file(cfg, database_root(a, cfg));
    if (!r.ok) {
        std::cerr << "delvekit-build: " << safe_text(r.error) << "\n";
        return 1;
    }
    if (!a.has("--quiet")) {
        for (const auto& n : r.left_out) std::cerr << "delvekit-build: note: left out: " << safe_text(n) << "\n";
        std::cerr << "delvekit-build: " << r.lists << " lists written to " << safe_text(r.path) << "\n";
    }
    return 0;
}

// Finds the database the same way as cmd_check and cmd_skips, through the configuration file and
// database_root, so one --root value suits all three.
int cmd_checksums(const Args& a) {
    if (a.positional.size() != 1) {
        std::cerr << "delvekit-build checksums: give the configuration file\n";
        return 2;
    }
    const std::string cfg = a.positional[0];
    const ChecksumResult r = write_check_file(cfg, database_root(a, cfg));
    if (!r.ok) {
        std::cerr << "delvekit-build: " << safe_text(r.error) << "\n";
        return 1;
    }
    if (!a.has("--quiet")) std::cerr << "delvekit-build: " << r.parts << " parts written to " << safe_text(r.path) << "\n";
    return 0;
}

int cmd_help(const Args& a) {
    const std::string out = a.get("-o");
    if (a.positional.size() != 1 || out.empty()) {
        std::cerr << "delvekit-build help: give the help source and -o FILE\n";
        return 2;
    }
    const auto text = detail::read_whole_file(a.positional[0]);
    // Tests for an unreadable source, not an empty one: an empty file is a present but empty
    // string and goes on to the compiler.
    if (!text) {
        std::cerr << "delvekit-build: " << safe_text(a.positional[0]) << ": cannot be read\n";
        return 1;
    }
    const HelpResult r = compile_help_source(*text, a.positional[0]);
    // Warnings are printed before the result is looked at, so they also appear when the
    // compilation fails.
    for (const auto& w : r.warnings) std::cerr << "delvekit-build: warning: " << safe_text(w) << "\n";
    if (!r.ok) {
        std::cerr << "delvekit-build: " << safe_text(r.error) << "\n";
        return 1;
    }
    // Opening the stream truncates the file, so it waits until the source has compiled. A source
    // with errors leaves an earlier help file as it was.
    std::ofstream f(out, std::ios::binary);
    // The flush pushes buffered bytes out before success is judged, as a full disk may show only
    // then.
    if (!(f << r.bytes) || !f.flush()) {
        std::cerr << "delvekit-build: cannot write " << safe_text(out) << "\n";
        return 1;
    }
    return 0;
}

int cmd_generate(const Args& a) {
    CorpusOptions opt;
    long long n = 0;
    const std::string out = a.get("-o");
    // A missing --records arrives as an empty string, which long_number refuses, so this one test
    // covers both an absent and a malformed number.
    if (!long_number(a.get("--records"), n) || out.empty()) {
        std::cerr << "delvekit-build generate: give --records N and -o FILE\n";
        return 2;
    }
    opt.records = n;
    if (const std::string s = a.get("--seed"); !s.empty()) {
        long long seed = 0;
        if (!long_number(s, seed)) {
            std::cerr << "delvekit-build: --seed takes a number\n";
            return 2;
        }
        opt.seed = static_cast<uint64_t>(seed);
    }
    if (const std::string v = a.get("--vocabulary"); !v.empty()) {
        long long voc = 0;
        // The upper bound also keeps the value well inside an int for the cast below.
        if (!long_number(v, voc) || voc < 10 || voc > 10000000) {
            std::cerr << "delvekit-build: --vocabulary takes a number from 10 to 10000000\n";
            return 2;
        }
        opt.vocabulary = static_cast<int>(voc);
    }
    // Above the limit the table is left out without a message: 32767 records still get one, 32768
    // do not. The choice is stored in opt, which the corpus and its definition both receive.
    opt.year_table = !a.has("--no-year-table") && n <= 32767;
    opt.multi_script = a.has("--multi-script");
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) {
        std::cerr << "delvekit-build: cannot write " << safe_text(out) << "\n";
        return 1;
    }
    bool ok = true;
    // The result is sticky: after the first short write ok stays false and the && skips further
    // writes, while the generator runs on to its end.
    generate_corpus(opt, [&](const std::string& s) { ok = ok && std::fwrite(s.data(), 1, s.size(), f) == s.size(); });
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because the last buffered bytes are written at this point.
    ok = std::fclose(f) == 0 && ok;
    // The definition is written only after the corpus went out whole, and from the same options,
    // so its fields and year table agree with the records.
    if (const std::string d = a.get("--definition"); ok && !d.empty()) {
        std::ofstream df(d, std::ios::binary);
        ok = static_cast<bool>(df << corpus_definition(opt, a.get("--base", "SYNTH")));
    }
    if (!ok) {
        std::cerr << "delvekit-build: cannot write the corpus (is the disk full?)\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first, as without a subcommand argv[1] is a null pointer that strcmp
    // must not see.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::cout << kUsage << std::flush;
        // Help shown for want of a subcommand is a usage error with status 2. Help that was asked
        // for gives 0, or 1 when stdout failed, which the flush above brings to light.
        return argc < 2 ? 2 : std::cout ? 0 : 1;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::cout << "delvekit-build " << kDelvekitVersion << std::endl;
        return std::cout ? 0 : 1;
    }
    const std::string cmd = argv[1];
    Args a;
    std::string err;
    // Starts at index 2, behind the program's name and the subcommand.
    if (!parse_args(argc, argv, 2, a, err)) {
        std::cerr << "delvekit-build: " << safe_text(err) << "\n";
        return 2;
    }
    // Comes before the subcommand is looked at, so "build --help" shows the help instead of
    // complaining about missing inputs, and an unknown subcommand with --help does the same.
    if (a.has("--help")) {
        std::cout << kUsage;
        return 0;
    }
    // The names are compared exactly and with case. A new subcommand needs a line here and its
    // text in kUsage, and any option of it that takes a value must be listed in parse_args, or
    // that value will be read as a positional word.
    if (cmd == "build") return cmd_build(a);
    if (cmd == "infer") return cmd_infer(a);
    if (cmd == "check") return cmd_check(a);
    if (cmd == "skips") return cmd_skips(a);
    if (cmd == "checksums") return cmd_checksums(a);
    if (cmd == "help") return cmd_help(a);
    if (cmd == "generate") return cmd_generate(a);
    std::cerr << "delvekit-build: unknown subcommand \"" << safe_text(cmd) << "\" (see delvekit-build --help)\n";
    return 2;
}

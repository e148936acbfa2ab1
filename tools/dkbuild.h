// Database builder library: turns records and a database definition into the four
// database files, the configuration file, the database help file and the year table.
// Used by delvekit-build and by the tests to make their fixtures.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <map>
#include <stdexcept>
#include <string_view>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/checkfile.h"
#include "formats/config.h"
#include "formats/skipfile.h"
#include "platform/cp437_text.h"
#include "words/words.h"

namespace dkbuild {

struct FieldDef {
    std::string name;  // at most 14 characters
    int length = 0;    // as written in the configuration file
    char type = 'A';   // type character ('N' numeric, 'A' text, ...)
    std::string source;  // name of the input column or tag that fills the field ("" = name)
    bool preformatted = false;  // importers keep its line breaks (zero bytes) instead of filling
    std::string full_name = {};  // the name JSON and TSV output use as a key ("" = name); at most 200 characters
};

enum class TermMode {
    Words,   // every word of the source fields (upper case), with word positions
    Whole,   // the whole value (upper case, cut to 23 characters)
    Number,  // the value as a number, right-aligned
    Years,   // every year of the value's years and year ranges ("1990-1994"), as numbers
};

struct IndexDef {
    std::string name;          // at most 14 characters; "year_table..." for the year index
    char type = '3';           // '1' numeric, '3' text, others allowed
    std::vector<int> fields;   // source field numbers (0-based)
    TermMode mode = TermMode::Words;
    std::set<std::string> stop_words;  // upper case
    int data_field = -2;       // DataFieldNum in the configuration; -2: the first source field
    // Whole, Number, Years: characters that separate several values in one field ("" none).
    std::string split;
};

struct FormatDef {
    std::string heading;                   // at most 84 characters
    std::vector<std::array<int, 3>> triples;  // field number (1-based), column, width
};

struct YearTableDef {
    int field = 0;  // source field holding years ("1994") or ranges ("1990-1994")
};

enum class Encoding { Auto, Cp437, Utf8 };
// "auto", "cp437", "utf-8" (also "utf8"), in either case; nullopt for any other word.
std::optional<Encoding> encoding_named(std::string_view name);
const char* encoding_name(Encoding e);

struct DbDefinition {
    std::string title;
    std::string base = "DB";  // configuration file base name (BASE.cfg)
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    std::vector<FormatDef> formats;   // at most 5
    std::optional<YearTableDef> year_table;
    std::string help_general;              // database help topic 0
    std::vector<std::string> help_fields;  // topic n + 1 for field n (may be shorter)
    int block_size = 0;                    // LV2TopBlkSize; 0 chooses one
    std::vector<std::string> commands;     // configuration commands for the file's end
    // The database's text form and word rule: record values are code page 437 bytes or NFC
    // UTF-8, terms are made by the rule, and the configuration file marks a UTF-8 form
    // ("/E=UTF-8", "/A=KEEP").
    dk::words::WordRule word_rule;

    // Build settings, not part of the database.
    // How the importers make record text of their UTF-8 input: Cp437 transliterates what
    // the code page lacks (with a warning), Utf8 keeps every character, Auto is Utf8 exactly
    // when some character has no code page 437 form (build_database_inputs decides).
    Encoding encoding = Encoding::Cp437;
    // With the Cp437 form: a character without a code page 437 form stops the input with
    // TextFormNeeded instead of being transliterated (Auto's first attempt).
    bool strict_cp437 = false;
    char csv_delimiter = 0;    // CSV value separator; 0: found from the header row (, ; tab |)
    bool lenient = false;      // CSV: a row with fewer values than columns is padded (counted in a warning)
    bool cut_long_fields = false;  // cut the longest fields of a record over 65,535 bytes to fit
    unsigned threads = 0;      // threads that read, prepare and write records (0: chosen from the CPUs)
    size_t memory_budget = 0;  // bytes of postings held in memory before they are sorted to disk
                               // (0: 256 MB)
    size_t piece_bytes = 0;    // tagged text is read by the threads in pieces of about this size (0: 512 KiB)
    size_t batch_bytes = 0;    // a batch of records handed to a thread closes at this many bytes of
                               // values (0: 512 KiB) or at 512 records
    size_t record_input_bytes = 0;  // the input of one record is read up to this many bytes; more is
                                    // an input error (0: 16 MiB)
    // The directory the database is written to: a folder of documents read as input leaves it
    // out (its files are being replaced). "" when it lies elsewhere or is not known.
    std::string output_dir;
    std::function<void(const std::string&)> progress;  // called now and then with a status line
    std::function<void(const std::string&)> warn;      // for the importers' warnings (build_database_inputs)
};

// One record: (field number, value in the database's text form), fields in any order.
// A field number given twice is joined into one field, the values separated by "; ".
struct Record {
    std::vector<std::pair<int, std::string>> fields;
    std::string origin;  // where the record came from ("file:line"), for messages
};

struct BuildResult {
    bool ok = false;
    std::string text_form_note;  // why Auto chose UTF-8 (one line), or ""

    std::string error;         // names the input, the line and the limit on failure
    std::string cfg_path;      // host path of BASE.cfg
    std::string command_line;  // the delvekit command line that opens the database
    std::vector<std::string> warnings;  // conditions the database carries but a user may want to know
    long long records = 0;              // records written
    long long postings = 0;             // postings written, all indexes
};

// Thrown by a record stream (next()) for input it cannot represent; build_database_stream
// turns it into a failed BuildResult whose error is the exception's message.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Thrown by an importer with strict_cp437 at the first character that code page 437 lacks;
// the message names the character and where it is.
struct TextFormNeeded : InputError {
    using InputError::InputError;
};

// Builds a complete database into out_dir (created if missing) from in-memory records.
BuildResult build_database(const DbDefinition& def, const std::vector<Record>& records,
                           const std::string& out_dir);

// The same from a record stream: next() fills a record and returns false at the end.
BuildResult build_database_stream(const DbDefinition& def,
                                  const std::function<bool(Record&)>& next,
                                  const std::string& out_dir);

// ------------------------------------------------------------------ additions
// Record values: bytes 0x01-0x1F are stored as blanks (the record display uses them as
// highlight markers); a zero byte ends a line of a pre-formatted field and 0xFF marks a
// paragraph break in a long field. Help texts (help_general, help_fields) are written in
// the help-source markup of compile_help_topic ({...} highlights, UTF-8).

// The upper-case 8.3 names of a database's files for a base name ("FOLDOC" -> FOLDOC.PST ...).
struct DbFileNames {
    std::string postings, level2, level3, records, help, years, cfg;
};
DbFileNames database_file_names(const std::string& base);

// Builds from inputs that open() opens for a definition (called again when Auto starts
// over): Cp437 and Utf8 as they are; Auto first as code page 437 with strict_cp437, and
// when a character needs it, again as UTF-8, saying why in text_form_note. Warnings of a
// first attempt that is started over are dropped (the second gives them again).
using InputOpener = std::function<std::function<bool(Record&)>(const DbDefinition&, std::string* error)>;
BuildResult build_database_inputs(const DbDefinition& def, const InputOpener& open, const std::string& out_dir);

// Code page 437: the builder's text becomes bytes through the platform's one conversion.
using plat::append_cp437;
using plat::append_cp437_char;
using plat::has_cp437_form;
using plat::Cp437Use;
using plat::utf8_to_cp437;

// Database definition files (format documented in tools/DEFINITION.md).
struct DefinitionResult {
    bool ok = false;
    std::string error;  // names the file and line
    DbDefinition def;
};
DefinitionResult parse_definition(const std::string& text, const std::string& origin);
DefinitionResult read_definition_file(const std::string& path);
// Checks a definition against every limit of the formats; "" when it is sound.
std::string validate_definition(const DbDefinition& def);

// Help files.
struct HelpResult {
    bool ok = false;
    std::string error;                  // names the file and line
    std::string bytes;                  // the compiled help file
    std::vector<std::string> warnings;  // replaced characters
};
// One topic's markup text -> compiled topic bytes (lines ending CR LF), in code page 437
// (the program's help and a code page 437 database's) or in UTF-8 (a UTF-8 database's;
// highlight counts count characters).
HelpResult compile_help_topic(const std::string& text, const std::string& origin, int first_line,
                              dk::words::TextForm form = dk::words::TextForm::Cp437);
// A help source ("@topic N" sections) -> a help file.
HelpResult compile_help_source(const std::string& text, const std::string& origin);
// Topics (number -> compiled topic bytes) -> a help file.
std::string assemble_help_file(const std::map<int, std::string>& topics);
// The bytes of topic k of a help file, or nullopt when it has none or the table is damaged.
std::optional<std::string> help_file_topic(const std::string& file_bytes, int topic);

// Reading a database back (for the checker and for tests).
struct CfgIndex {
    std::string name;
    char type = '3';
    long blocks_plus_one = 0;  // LV2NumBlks as written (n + 1)
    long top = 0, end = 0;
    uint32_t lv3 = 0, lv2 = 0, main = 0;
    long data_field = -1;
    int numbers = 7;  // how many of the seven numbers the line holds
};
struct CfgField {
    std::string name;  // as in the file, not padded
    long length = 0;
    char type = ' ';
};
struct CfgFormat {
    std::string heading;                      // the text item as written
    std::vector<std::array<long, 3>> triples;  // as written (field 1-based)
};
struct DbConfig {
    std::array<std::string, 4> paths;  // postings, level 2, level 3, records (without drive)
    std::string help_path, other_path, title;
    std::vector<CfgIndex> indexes;
    std::vector<CfgField> fields;
    std::vector<CfgFormat> formats;
    std::vector<std::string> commands;
    long declared_fields = 0, declared_indexes = 0, declared_formats = 0;
};
// Reads a configuration file by the program's rules (formats/config.h, the program's own
// reader); nullopt and *error exactly when the program refuses the file.
std::optional<DbConfig> read_config(const std::string& cfg_path, std::string* error);
// Host path of a configuration path ("\FOLDOC.PST") under the drive's directory.
std::string host_path(const std::string& root_dir, const std::string& dos_path);

struct TermEntry {
    std::string term;  // as stored, without the terminating zero
    uint32_t count = 0;
    uint32_t addr = 0;  // posting address relative to the index's MainOffset
};
struct Posting {
    uint32_t record_addr = 0;
    uint16_t word_pos = 0;
    uint16_t record_len = 0;
    bool operator==(const Posting&) const = default;
};
struct YearTable {
    int16_t num_recs = 0, num_years = 0, start_year = 0;
    std::vector<Posting> entries;
    std::vector<std::string> flags;  // num_years bytes per entry
};

// Read access to a built database; every read is bounds-checked and reports failure.
class DbReader {
public:
    bool open(const std::string& cfg_path, const std::string& root_dir, std::string* error);
    const DbConfig& config() const { return cfg_; }
    std::optional<std::vector<TermEntry>> terms(size_t index) const;
    std::optional<std::vector<Posting>> postings(size_t index, const TermEntry& term) const;
    // The record at addr of length len as (field number, value) pairs.
    std::optional<std::vector<std::pair<int, std::string>>> record(uint32_t addr, uint16_t len) const;
    std::optional<YearTable> year_table() const;
    std::string root() const { return root_; }
    std::optional<std::string> read_bytes(int file, uint64_t offset, uint64_t len) const;  // file 1..4
    uint64_t file_size(int file) const;

private:
    DbConfig cfg_;
    std::string root_;
    std::array<std::string, 5> host_;  // 1..4 database files, 0 help
};

// The skip file of a database (the posting file's name with the extension "SKP"): for
// every term with at least min_postings postings in sorted order, the record address of
// every block-th posting, so that a search can skip through the list. Lists whose
// postings are not in order are left out and named in `left_out`. Replaces the file
// whole (through a temporary file); reads the postings in chunks.
struct SkipResult {
    bool ok = false;
    std::string error;
    std::string path;                   // host path of the skip file
    long long lists = 0;                // lists written
    std::vector<std::string> left_out;  // lists not in order or not readable, and why
};
// The database's check file, when it has one, is kept in step (update_check_file_skip_part).
SkipResult write_skip_file(const std::string& cfg_path, const std::string& root_dir,
                           uint32_t min_postings = dk::fmt::kSkipMinPostings, uint32_t block = dk::fmt::kSkipBlock);
// The skip file alone, the check file left as it is (a build, which writes the check file
// after).
SkipResult write_skip_file_alone(const std::string& cfg_path, const std::string& root_dir,
                                 uint32_t min_postings = dk::fmt::kSkipMinPostings,
                                 uint32_t block = dk::fmt::kSkipBlock);

// The check file of a database (the posting file's name with the extension "CRC"): a
// CRC-32C of every block of the posting file, of each index's term blocks and directory
// records, of the year table and of the skip file, made from the database's files as they
// are. Replaces the file whole (through a temporary file). skip_file_written, when given,
// is called once the other parts are made and before the skip file is read (a build writes
// the skip file meanwhile): false when it was not written, and no check file is written.
struct ChecksumResult {
    bool ok = false;
    std::string error;
    std::string path;     // host path of the check file
    long long parts = 0;  // parts written
};
ChecksumResult write_check_file(const std::string& cfg_path, const std::string& root_dir,
                                const std::function<bool()>& skip_file_written = {});
// After the skip file alone was written anew: the check file's part for the skip file made
// again, its other parts kept as they are (a damaged database is not passed as sound).
// Nothing to do (ok) when the database has no check file.
ChecksumResult update_check_file_skip_part(const std::string& cfg_path, const std::string& root_dir);
// The parts the check file of the database would hold now; nothing, with *error, when a
// file cannot be read.
enum class CheckCover { All, AllButSkipFile };
std::optional<std::vector<dk::fmt::CheckPartEntry>> check_parts(const DbConfig& cfg, const std::string& root_dir,
                                                                 std::string* error, CheckCover cover = CheckCover::All);
// The skip file's part (none when there is no skip file) added to parts; false, with
// *error, when it cannot be read.
bool add_skip_check_part(const DbConfig& cfg, const std::string& root_dir, std::vector<dk::fmt::CheckPartEntry>& parts,
                         std::string* error);

// Checker: problems are errors (the program would refuse the database, read outside a file
// or show a wrong result); notes are what the program handles correctly but this builder
// would not write (unsorted postings, term forms, empty terms). A sound database has no
// errors; with strict, no notes either.
struct CheckReport {
    std::vector<std::string> problems;  // errors
    std::vector<std::string> notes;
    long long records = 0, terms = 0, postings = 0;  // records: those postings and the year table reach
    long long skip_lists = -1;  // lists the skip file names; -1: the database has no skip file (or it does not parse)
    bool config_refused = false;  // the configuration file is one the program refuses
    bool ok(bool strict = false) const { return problems.empty() && (!strict || notes.empty()); }
};
CheckReport check_database(const std::string& cfg_path, const std::string& root_dir);

// Importers: a record stream for build_database_stream from an input file or folder. The
// stream throws InputError naming the file and line for input it cannot represent.
enum class InputFormat { Tagged, Csv, Dictd, Jsonl, Folder };
std::optional<InputFormat> input_format_for(const std::string& path);  // a folder, else by extension
// How far an input has been read, for a progress line: `done` of `total` bytes of its file
// (of its files, for a folder) on disk; total 0 while it is not known. The reading thread
// updates it, the progress line reads it from another.
struct InputMeter {
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
};
std::function<bool(Record&)> open_input(const std::string& path, InputFormat format,
                                        const DbDefinition& def, std::string* error,
                                        std::function<void(const std::string&)> warn = {},
                                        std::shared_ptr<InputMeter> meter = {});
// The progress line of an import: records read, the rate and, where the input's size is
// known, the share read and the time left ("12,345 records, 4,100/s, 37%, 0:42 left").
std::string import_progress_line(long long records, double seconds, uint64_t done, uint64_t total);
// The column names of a CSV file's header row (delimiter 0: found from the row itself).
std::optional<std::vector<std::string>> csv_header(const std::string& path, char delimiter, std::string* error);
// Several inputs one after another.
std::function<bool(Record&)> chain_inputs(std::vector<std::function<bool(Record&)>> inputs);
// A definition for an input file whose layout is not described: its fields (CSV header or
// the tags seen), an index of all words, an index of whole values for the first field,
// numeric indexes for fields that hold numbers, one browse format.
// For a folder of documents, the fields Path, Title, Modified (a date, with a numeric
// index of its year), Part (of a long document split in parts) and Text.
// For a dictd dictionary, the fields its importer yields (tools/dictentry.h); Headword and
// Synonyms indexed whole, Headword and Text by words, Senses, Labels and Categories whole
// where the first entries have them; the title is the dictionary's own short name.
// Names longer than 11 characters are cut (made unique: publication, publicatio2) and keep
// their full name as the field's source and full name; every CSV column is a field of its
// own, also where two have one name ("Notes", and "Notes2" with the full name "Notes 2").
DefinitionResult infer_definition(const std::string& path, InputFormat format, char csv_delimiter = 0,
                                  bool lenient = false);
// Writes a definition in the definition-file format.
std::string format_definition(const DbDefinition& def);

// Synthetic corpora.
struct CorpusOptions {
    uint64_t seed = 1;
    long long records = 1000;
    int vocabulary = 20000;
    bool year_table = true;
    // Words in five scripts instead of ASCII alone: Latin, Polish Latin with its diacritics,
    // Greek, Cyrillic and Japanese (kanji and kana), by word number, so that every record
    // mixes them; the text is UTF-8 (NFC) and, built, takes the UTF-8 form.
    bool multi_script = false;
};
// Writes `records` records of tagged text; deterministic for a seed.
void generate_corpus(const CorpusOptions& opt, const std::function<void(const std::string&)>& out);
std::string corpus_definition(const CorpusOptions& opt, const std::string& base);

// The shell command that opens a built database: "cd DIR && PROGRAM BASE E=DIR".
std::string delvekit_command(const std::string& program, const std::string& base,
                             const std::string& out_dir);

}  // namespace dkbuild

// The database configuration file (BASE.cfg) and the configuration commands: the one
// reader and writer that the program's start-up and delvekit-build (build and check) share,
// so that what one writes or accepts the other accepts too.
//
//   \POST.DAT~ \LV2.DAT~ \LV3.DAT~ \RECS.DAT~ \HELP.HLP~ \OTHER~   six paths, without drive
//   3 2 1                                           numbers of fields, indexes, browse formats
//   TITLE~                                          database title
//   NAME~ T blocks+1 top end lv3 lv2 main datafield one line per index
//   Name~ length T [full name]                      one line per field (the program skips
//                                                   the rest of the line; a full name there
//                                                   is the field's name for JSON and TSV keys)
//   Heading~ a b c  a b c ...                       browse formats: up to 10 number triples
//   /B /M=250 ...                                   configuration commands to the end
//
// Two commands of our own describe the database's text rather than the session: /E=UTF-8
// (records and terms are NFC UTF-8; without it they are code page 437) and /A=KEEP (the
// terms of a UTF-8 database keep their diacritics). The program takes them from the
// configuration file only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "words/words.h"

namespace dk::fmt {

// Limits of the data model that the file's syntax does not guard; longer items are refused.
// The title, names and headings of a UTF-8 database (/E=UTF-8) count characters, not bytes.
inline constexpr size_t kCfgMaxPath = 77;
inline constexpr size_t kCfgMaxTitle = 79;
inline constexpr size_t kCfgMaxHeading = 84;
inline constexpr size_t kCfgMaxName = 14;
inline constexpr size_t kCfgMaxCommand = 79;
inline constexpr size_t kCfgMaxBytes = 16 * 1024 * 1024;
inline constexpr int kCfgMaxFields = 512;
inline constexpr int kCfgMaxIndexes = 512;
inline constexpr int kCfgMaxFormats = 5;
inline constexpr int kCfgMaxTriples = 10;

// The items of the file held in memory: text items ending in "~", decimal numbers and
// blank-separated words. White space is blank, tab, carriage return and line feed. Every
// read stays inside the bytes.
class CfgReader {
public:
    explicit CfgReader(std::string_view bytes) : data_(bytes) {}

    // All characters up to the next "~", then the "~" and the white space after it.
    // Nothing when no "~" follows or the text is empty.
    std::optional<std::string> text_item();
    // The characters up to the "~" from the current position, without skipping anything
    // before or after (field names keep their leading blanks).
    std::optional<std::string> raw_text_item_no_skip();
    // A decimal integer after white space; nothing (position unchanged) when none follows.
    // Values beyond 2^40 are held at 2^40.
    std::optional<int64_t> number();
    // A run of non-blank characters followed by skipped white space.
    std::optional<std::string> word();
    // One non-blank character after white space.
    std::optional<char> character();
    void skip_white();
    void skip_line();  // up to and including the next line feed
    // The rest of the line without its blanks at either end, then the line feed.
    std::string rest_of_line();
    [[nodiscard]] bool at_end() const { return pos_ >= data_.size(); }
    [[nodiscard]] size_t pos() const { return pos_; }
    void set_pos(size_t p) { pos_ = p; }
    // 1-based line of the current position, for messages.
    [[nodiscard]] int line() const;

private:
    std::string_view data_;
    size_t pos_ = 0;
};

// ---------------------------------------------------------------- commands
// One accepted configuration command.
struct CfgCommand {
    enum class Kind { Mono, MouseDelay, Delim, OutPath, GrfPath, LLConv, NameLen, TextForm, Accents };
    Kind kind = Kind::Mono;
    int16_t number = 0;  // MouseDelay, LLConv, NameLen: the value; Delim: the character
                         // after "=" as a signed byte, 0 when the word ends there;
                         // TextForm: a words::TextForm; Accents: 1 kept, 0 removed
    std::string path;    // OutPath, GrfPath: the rest of the word
};

// The command a word gives, or nothing when the program refuses it (then *why, when
// given, says why). "/B" followed by anything; "/M=" 1..1000; "/D=" and at most one
// character; "/P=" and "/G=" any path; "/L=" 0..7; "/N=" 0..12; the letter in either case.
// A number is the word's leading decimal digits after "=" (none reads as 0), anything
// after them is ignored. "/E=" CP437 or UTF-8 and "/A=" FOLD or KEEP (values in either
// case) describe the database's text.
std::optional<CfgCommand> ParseCommand(std::string_view word, std::string* why = nullptr);
// Whether a command describes the database files (its text form) rather than the session:
// such a command belongs in the configuration file, never on the command line.
bool IsDatabaseCommand(const CfgCommand& cmd);

// ---------------------------------------------------------------- text form
// The commands that mark a database's text form and word rule, in the words the file
// writes them ("/E=UTF-8", "/A=KEEP"); none for code page 437.
std::vector<std::string> TextFormCommands(const words::WordRule& rule);
// The text form and word rule a list of accepted commands gives (the last of each kind holds).
words::WordRule TextFormOf(const std::vector<std::string>& commands);
// A word that begins with the end-of-file byte 0x1A: accepted and ignored.
bool IsEndOfFileWord(std::string_view word);

// ---------------------------------------------------------------- the whole file
struct CfgIndexLine {
    std::string name;
    char type = '3';
    int numbers = 0;  // how many of the seven numbers the line holds (the rest keep these values)
    int16_t blocks_plus_one = 0;  // LV2NumBlks as written: the number of blocks + 1; 0 drops the index
    int16_t top = 0, end = 0;     // LV2TopBlkSize, LV2EndBlkSize
    uint32_t lv3 = 0, lv2 = 0, main = 0;
    int16_t data_field = -1;
};
struct CfgFieldLine {
    std::string name;  // as written (leading blanks belong to it), not padded
    int16_t length = 0;
    char type = ' ';
    std::string full_name = {};  // the rest of the line, "" when none: the name outputs use as a key
};
struct CfgFormat {
    std::string heading;
    std::vector<std::array<int16_t, 3>> triples;  // as written: field number from 1, column, width
};
struct CfgFile {
    std::array<std::string, 4> paths;  // posting, level-2, level-3, record file, without drive
    std::string help_path, other_path;
    int declared_fields = 0, declared_indexes = 0, declared_formats = 0;
    std::string title;
    std::vector<CfgIndexLine> indexes;  // every line, dropped ones included
    std::vector<CfgFieldLine> fields;
    std::vector<CfgFormat> formats;
    std::vector<std::string> commands;  // accepted words, end-of-file words left out
};

// Where reading stopped, in the order the program reads.
enum class CfgStage { Paths, Counts, Indexes, Fields, Formats, Commands, Done };

struct CfgError {
    enum class Kind {
        Malformed,       // the file ends early, an item is malformed or exceeds a limit
        TooManyFields,   // more than 512 fields (message 10)
        TooManyIndexes,  // more than 512 indexes (message 11)
        NoUsableIndex,   // every index line dropped (message 9)
        BadCommand,      // a command the program refuses (message 14)
    };
    Kind kind = Kind::Malformed;
    std::string text;  // what is wrong, with the line
};

// The file as far as it could be read. When error is set, stage says where reading
// stopped; everything before that stage is complete, and that stage holds the items read
// before the error (index lines, field lines, formats, commands).
struct CfgParse {
    CfgFile file;
    CfgStage stage = CfgStage::Done;
    std::optional<CfgError> error;
    [[nodiscard]] bool ok() const { return !error; }
};
CfgParse ParseConfig(std::string_view bytes);

// The file's bytes for a configuration (lines end CR LF; headings written as they are).
std::string FormatConfig(const CfgFile& file);

// "HELP.HLP" -> "HELP.YRS": everything from the last "." of the last path component
// replaced by ".YRS" (".YRS" added when there is none).
std::string YearFileOf(const std::string& help_path);

}  // namespace dk::fmt

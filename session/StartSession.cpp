// Start-up: the command line and the configuration file become the session state.
#include <algorithm>
#include <cctype>
#include <new>
#include <string>

#include "colours.h"
#include "formats/config.h"
#include "platform/dosfs.h"
#include "platform/unicode_text.h"
#include "session/startup.h"

namespace dk {

namespace {

constexpr size_t kMaxCommand = fmt::kCfgMaxCommand;

// Where the name was looked for on this machine, for the copy on standard error: the
// screen shows the name as the program knows it, which alone does not say which host
// directory a drive or the current directory stands for.
std::string WhereTried(const std::string& file_name) {
    const bool has_drive = file_name.size() >= 2 && file_name[1] == ':';
    const auto host = plat::to_host_path(file_name);
    if (!host) return " (drive " + file_name.substr(0, 2) + " is not mapped to a directory)";
    if (plat::is_other_than_file(*host)) return " (" + *host + " is not a regular file)";
    const bool relative = !(has_drive ? file_name.size() > 2 && file_name[2] == '\\'
                                      : !file_name.empty() && file_name[0] == '\\');
    if (relative) return " (looked for in the current directory: " + *host + ")";
    return " (tried " + *host + ")";
}

// What is wrong with a command word of the command line, naming the word.
std::string CommandRefusal(const std::string& word) {
    std::string why;
    if (word.size() > kMaxCommand) why = "it is longer than 79 characters";
    else if (const auto cmd = fmt::ParseCommand(word, &why); cmd && fmt::IsDatabaseCommand(*cmd))
        why = "it describes the database's text, which only its configuration file gives";
    return "the command \"" + word + "\" is not accepted: " + why;
}

// A command-line argument the program takes: a session command (the text form belongs to
// the database's files, so it is never taken from the command line).
bool TakeCommandArgument(const std::string& word) {
    if (word.size() > kMaxCommand) return false;
    const auto cmd = fmt::ParseCommand(word);
    return cmd && !fmt::IsDatabaseCommand(*cmd) && TestCommand(word);
}

// Allocates a table of n entries within the start-up memory limit; false when the memory
// cannot be had.
template <typename T>
bool Allocate(std::vector<T>& table, size_t n, size_t& used) {
    used += n * sizeof(T);
    if (StartUpMemoryLimit != 0 && used > StartUpMemoryLimit) return false;
    try {
        table.reserve(n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The configuration file's bytes; one byte more than the format allows is enough to refuse it.
std::string ReadWholeFile(plat::File& f) {
    const int64_t size = std::min<int64_t>(f.size(), static_cast<int64_t>(fmt::kCfgMaxBytes) + 1);
    std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    f.seek(0);
    bytes.resize(f.read(bytes.data(), bytes.size()));
    return bytes;
}

// The configuration is read whole first; the session then takes it over stage by stage in
// the order of the file, and a fault shows when its stage is reached (database files that
// cannot be opened are reported before anything wrong after the paths).
class ConfigTakeOver {
public:
    ConfigTakeOver(fmt::CfgParse parse, StartUpReport& report) : p_(std::move(parse)), report_(report) {}
    const fmt::CfgFile& file() const { return p_.file; }

    // Ends the program if reading stopped in this stage: with the numbered message of the
    // fault, or as a configuration error.
    void FailIfStoppedIn(fmt::CfgStage stage) const {
        if (!p_.error || p_.stage != stage) return;
        using Kind = fmt::CfgError::Kind;
        switch (p_.error->kind) {
            case Kind::TooManyFields: report_.fatal(msg::TooManyFields); break;
            case Kind::TooManyIndexes: report_.fatal(msg::TooManyIndexes); break;
            case Kind::BadCommand: report_.fatal(msg::CommandLineError); break;
            case Kind::NoUsableIndex: return;  // the caller shows message 9 after the warnings
            case Kind::Malformed: break;
        }
        report_.configuration_error(p_.error->text);
    }
    StartUpReport& report() const { return report_; }

private:
    fmt::CfgParse p_;
    StartUpReport& report_;
};

void TakeIndexes(const ConfigTakeOver& cfg, size_t& used) {
    Index.clear();
    const auto& lines = cfg.file().indexes;
    if (!Allocate(Index, static_cast<size_t>(cfg.file().declared_indexes), used))
        cfg.report().fatal(msg::NoMemoryToIndex);
    int dropped = 0;
    for (const fmt::CfgIndexLine& line : lines) {
        if (line.blocks_plus_one == 0) {
            cfg.report().dropped_index(dropped++, line.name);
            continue;
        }
        IndexData ix;
        ix.Name = line.name;
        ix.Type = line.type;
        ix.LV2NumBlks = static_cast<int16_t>(line.blocks_plus_one - 1);
        ix.LV2TopBlkSize = line.top;
        ix.LV2EndBlkSize = line.end;
        ix.LV3Addr = line.lv3;
        ix.LV2Addr = line.lv2;
        ix.MainOffset = line.main;
        ix.DataFieldNum = line.data_field;
        Index.push_back(ix);
    }
    cfg.FailIfStoppedIn(fmt::CfgStage::Indexes);
    if (dropped > 0) cfg.report().dropped_indexes_listed();
    NumIndexes = static_cast<int16_t>(Index.size());
    if (NumIndexes == 0) cfg.report().fatal(msg::IndexingError);
}

void TakeFields(const ConfigTakeOver& cfg, size_t& used) {
    const auto declared = static_cast<size_t>(cfg.file().declared_fields);
    if (!Allocate(Fields, declared, used)) cfg.report().fatal(msg::NoMemoryToIndex);
    Fields.assign(declared, FieldData{});
    const auto& lines = cfg.file().fields;
    // Names are padded to 14 characters: cells in a UTF-8 database.
    const bool utf8 = fmt::TextFormOf(cfg.file().commands).form == words::TextForm::Utf8;
    for (size_t i = 0; i < lines.size() && i < declared; ++i) {
        FieldData& f = Fields[i];
        f.Name = lines[i].name;
        const int cells = utf8 ? plat::display_width(f.Name, plat::TextForm::Utf8) : static_cast<int>(f.Name.size());
        f.Name.append(static_cast<size_t>(std::max(0, static_cast<int>(fmt::kCfgMaxName) - cells)), ' ');
        f.Length = lines[i].length;
        f.Type = lines[i].type;
        f.Selected = {0x10, 0x20};
        f.FullName = lines[i].full_name;
    }
    cfg.FailIfStoppedIn(fmt::CfgStage::Fields);
}

void TakeFormats(const ConfigTakeOver& cfg) {
    const auto& formats = cfg.file().formats;
    for (size_t f = 0; f < formats.size() && f < BFHdrs.size(); ++f) {
        BFHdrs[f] = formats[f].heading;
        auto& row = BFData[f];
        row.fill(0);
        for (size_t k = 0; k < formats[f].triples.size() && 3 * k + 2 < row.size(); ++k) {
            const auto& t = formats[f].triples[k];
            row[3 * k] = static_cast<int16_t>(t[0] - 1);
            row[3 * k + 1] = t[1];
            row[3 * k + 2] = t[2];
        }
    }
    cfg.FailIfStoppedIn(fmt::CfgStage::Formats);
}

void TakeCommands(const ConfigTakeOver& cfg) {
    for (const std::string& w : cfg.file().commands) TestCommand(w);
    cfg.FailIfStoppedIn(fmt::CfgStage::Commands);
}

void OpenDatabaseFiles(StartUpReport& report) {
    bool failed = false;
    for (int i = 1; i <= 4; ++i) {
        if (!DBFile[static_cast<size_t>(i)].open(DbName[static_cast<size_t>(i)], "rb")) {
            report.cannot_open(DbName[static_cast<size_t>(i)], 9 + i);
            failed = true;
        }
    }
    if (failed) throw plat::ProgramExit{1};
}

}  // namespace

void StartSession(const std::vector<std::string>& args, StartUpReport& report) {
    SetDefaultSettings();
    if (args.size() < 3) report.usage({});

    // The drive: its letter, optionally "=DIR" naming the host directory it maps to.
    const std::string& drive = args[2];
    if (drive.empty() || !std::isalpha(static_cast<unsigned char>(drive[0]))) report.usage({});
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
    if (drive.size() > 2 && drive[1] == '=') plat::map_drive(letter, drive.substr(2));
    const std::string prefix = std::string(1, letter) + ":";

    OutPath.clear();
    GRFPath.clear();
    DbName[kCfgFile] = args[1] + ".cfg";
    if (!DBFile[kCfgFile].open(DbName[kCfgFile], "rb")) {
        report.cannot_open(DbName[kCfgFile], 10);
        throw plat::ProgramExit{1};
    }
    const ConfigTakeOver cfg(fmt::ParseConfig(ReadWholeFile(DBFile[kCfgFile])), report);
    cfg.FailIfStoppedIn(fmt::CfgStage::Paths);

    const fmt::CfgFile& file = cfg.file();
    for (size_t i = 0; i < file.paths.size(); ++i) DbName[kPostingFile + i] = prefix + file.paths[i];
    DBHelp = prefix + file.help_path;
    YearFile = fmt::YearFileOf(DBHelp);
    OpenDatabaseFiles(report);
    AdjDist = 5;

    cfg.FailIfStoppedIn(fmt::CfgStage::Counts);
    DB_Title = file.title;
    NumFields = static_cast<int16_t>(file.declared_fields);
    NumFormats = static_cast<int16_t>(file.declared_formats);

    size_t used = 0;
    TakeIndexes(cfg, used);
    TakeFields(cfg, used);
    TakeFormats(cfg);
    TakeCommands(cfg);
    for (size_t i = 3; i < args.size(); ++i) {
        if (!TakeCommandArgument(args[i])) report.usage(CommandRefusal(args[i]));
    }

    MouseDelayDec = static_cast<int16_t>(MouseDelay / 25);
    if (Mono) SetColourScheme(ColourSet::Monochrome);
    DBFile[kCfgFile].close();
    // Every session claims the buffers' memory; only a session on screen clears it (a batch
    // session never touches it, so its pages are never made).
    for (auto& w : WorkBuffer)
        if (!Allocate(w, kWorkBufferSize, used)) report.fatal(msg::NoMemoryForBuffers);
    Buffers = 4;
}

void StartUpBatch(const std::vector<std::string>& args, StartUpReport& report) {
    Mouse = 0;
    StartSession(args, report);
}

void StartUpBatch(const std::vector<std::string>& args) {
    BatchStartUpReport report;
    StartUpBatch(args, report);
}

std::string ConfigurationErrorText(const std::string& what) {
    return "CONFIGURATION FILE " + DbName[kCfgFile] + ": " + what;
}

std::string CouldNotOpenText(const std::string& file_name) {
    return "PROBLEM OPENING FILE " + file_name + WhereTried(file_name);
}

}  // namespace dk

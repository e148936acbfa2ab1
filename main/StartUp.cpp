// Start-up: the command line and the configuration file become the session state.
#include <cctype>
#include <new>
#include <string>

#include "help/help.h"
#include "main/CfgReader.h"
#include "main/main.h"
#include "utils/utils.h"

namespace dk {

namespace {

constexpr size_t kMaxPath = 77;
constexpr size_t kMaxTitle = 79;
constexpr size_t kMaxHeading = 84;
constexpr size_t kMaxName = 14;
constexpr size_t kMaxCommand = 79;
constexpr int64_t kMaxCfgBytes = 16 * 1024 * 1024;

[[noreturn]] void UsageExit() {
    BEEP();
    HelpScreens(0, 0);
    CUR_SET(0, 23, 0);
    CUR_TYPE(0, 2);
    throw plat::ProgramExit{2};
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

void ApplyMonochrome() {
    Color1 = 0x07; Color2 = 0x07; Color3 = 0x07; Color4 = 0x07; Color5 = 0x70;
    Color6 = 0x07; Color7 = 0x07; Color8 = 0x70; Color9 = 0x07; Color10 = 0x07;
    Color11 = 0x70; Color12 = 0x70; Color13 = 0x70; Color14 = 0x70;
}

// The program's help file: beside the program; for an installed program (PREFIX\bin)
// whose directory holds none, PREFIX\share\delvekit\DELVEKIT.HLP where that exists.
std::string ProgramHelpPath(const std::string& program) {
    const size_t cut = program.rfind('\\');
    const std::string dir = cut == std::string::npos ? std::string() : program.substr(0, cut);
    const std::string beside = dir + "\\DELVEKIT.HLP";
    if (plat::file_exists(beside)) return beside;
    const size_t up = dir.rfind('\\');
    if (up == std::string::npos) return beside;
    const std::string installed = dir.substr(0, up) + "\\share\\delvekit\\DELVEKIT.HLP";
    return plat::file_exists(installed) ? installed : beside;
}

std::string YearFileOf(const std::string& help) {
    const size_t dot = help.rfind('.');
    const size_t slash = help.rfind('\\');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return help + ".YRS";
    return help.substr(0, dot) + ".YRS";
}

std::string ReadWholeFile(plat::File& f) {
    const int64_t size = f.size();
    if (size > kMaxCfgBytes) ConfigurationError("the file is larger than 16 MB");
    std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    f.seek(0);
    bytes.resize(f.read(bytes.data(), bytes.size()));
    return bytes;
}

std::string Text(CfgReader& cfg, const char* what, size_t limit) {
    auto t = cfg.text_item();
    if (!t) ConfigurationError(std::string("the file ends before ") + what + " (line " +
                               std::to_string(cfg.line()) + ")");
    if (t->size() > limit)
        ConfigurationError(std::string(what) + " longer than " + std::to_string(limit) +
                           " characters (line " + std::to_string(cfg.line()) + ")");
    return *t;
}

int64_t Number(CfgReader& cfg, const char* what, int64_t lo, int64_t hi) {
    auto n = cfg.number();
    if (!n) ConfigurationError(std::string("the file ends or is malformed before ") + what +
                               " (line " + std::to_string(cfg.line()) + ")");
    if (*n < lo || *n > hi)
        ConfigurationError(std::string(what) + " outside " + std::to_string(lo) + ".." +
                           std::to_string(hi) + " (line " + std::to_string(cfg.line()) + ")");
    return *n;
}

// Reads the numbers of an index line; the first that is missing ends the line and leaves
// the values not read.
void ReadIndexNumbers(CfgReader& cfg, IndexData& ix) {
    const struct { int16_t* s16; uint32_t* u32; const char* what; } fields[] = {
        {&ix.LV2NumBlks, nullptr, "an index's block count"},
        {&ix.LV2TopBlkSize, nullptr, "an index's block size"},
        {&ix.LV2EndBlkSize, nullptr, "an index's last block size"},
        {nullptr, &ix.LV3Addr, "an index's directory address"},
        {nullptr, &ix.LV2Addr, "an index's term address"},
        {nullptr, &ix.MainOffset, "an index's posting offset"},
        {&ix.DataFieldNum, nullptr, "an index's data field number"},
    };
    for (const auto& f : fields) {
        auto n = cfg.number();
        if (!n) break;
        if (f.s16) {
            if (*n < -32768 || *n > 32767)
                ConfigurationError(std::string(f.what) + " outside -32768..32767 (line " +
                                   std::to_string(cfg.line()) + ")");
            *f.s16 = static_cast<int16_t>(*n);
        } else {
            if (*n < 0 || *n > 0xFFFFFFFFLL)
                ConfigurationError(std::string(f.what) + " outside 0..4294967295 (line " +
                                   std::to_string(cfg.line()) + ")");
            *f.u32 = static_cast<uint32_t>(*n);
        }
    }
    cfg.skip_white();
}

void ShowDroppedIndex(int n, const std::string& name) {
    SHOWSTR(0, 0, 10, Color4, "WARNING:  THE FOLLOWING INDEXES WILL NOT BE USED.");
    SHOWSTR(0, n % 21 + 3, (n / 21) * 16 - (n / 105) * 80, Color4, name);
}

void ReadIndexes(CfgReader& cfg, int declared, bool interactive, size_t& used) {
    Index.clear();
    if (!Allocate(Index, static_cast<size_t>(declared), used)) ShowErrorMessage(msg::NoMemoryToIndex, 1);
    int dropped = 0;
    for (int i = 0; i < declared; ++i) {
        IndexData ix;
        ix.DataFieldNum = -1;
        ix.LV2NumBlks = 0;
        ix.Name = Text(cfg, "an index name", kMaxName);
        auto type = cfg.character();
        if (!type) ConfigurationError("the file ends inside an index line");
        ix.Type = *type;
        ReadIndexNumbers(cfg, ix);
        if (ix.LV2NumBlks == 0) {
            ShowDroppedIndex(dropped++, ix.Name);
            continue;
        }
        ix.LV2NumBlks = static_cast<int16_t>(ix.LV2NumBlks - 1);
        Index.push_back(ix);
    }
    if (dropped > 0) {
        BEEP();
        if (interactive) STRK_ANY(0, 24, 10, Color11);
    }
    NumIndexes = static_cast<int16_t>(Index.size());
    if (NumIndexes == 0) ShowErrorMessage(msg::IndexingError, 1);
}

void ReadFields(CfgReader& cfg, int declared, size_t& used) {
    if (!Allocate(Fields, static_cast<size_t>(declared), used)) ShowErrorMessage(msg::NoMemoryToIndex, 1);
    Fields.assign(static_cast<size_t>(declared), FieldData{});
    for (int i = 0; i < declared; ++i) {
        FieldData& f = Fields[static_cast<size_t>(i)];
        auto name = cfg.raw_text_item_no_skip();
        if (!name) ConfigurationError("the file ends before field line " + std::to_string(i + 1));
        if (name->size() > kMaxName)
            ConfigurationError("a field name longer than 14 characters (line " +
                               std::to_string(cfg.line()) + ")");
        f.Name = *name;
        f.Length = static_cast<int16_t>(Number(cfg, "a field length", -32768, 32767));
        auto type = cfg.character();
        if (!type) ConfigurationError("the file ends inside a field line");
        f.Type = *type;
        f.Selected = {0x10, 0x20};
        cfg.skip_line();
        f.Name.resize(kMaxName, ' ');
    }
}

void ReadFormats(CfgReader& cfg, int declared) {
    for (int f = 0; f < declared; ++f) {
        BFHdrs[static_cast<size_t>(f)] = Text(cfg, "a browse format heading", kMaxHeading);
        auto& row = BFData[static_cast<size_t>(f)];
        for (int k = 0; k < 10; ++k) {
            row[static_cast<size_t>(3 * k)] = row[static_cast<size_t>(3 * k + 1)] =
                row[static_cast<size_t>(3 * k + 2)] = 0;
        }
        for (int k = 0; k < 10; ++k) {
            const size_t mark = cfg.pos();
            auto a = cfg.number();
            auto b = a ? cfg.number() : std::nullopt;
            auto c = b ? cfg.number() : std::nullopt;
            if (!c) {
                cfg.set_pos(mark);
                break;
            }
            for (int64_t v : {*a, *b, *c})
                if (v < -32767 || v > 32767)
                    ConfigurationError("a browse format number outside -32767..32767 (line " +
                                       std::to_string(cfg.line()) + ")");
            row[static_cast<size_t>(3 * k)] = static_cast<int16_t>(*a - 1);
            row[static_cast<size_t>(3 * k + 1)] = static_cast<int16_t>(*b);
            row[static_cast<size_t>(3 * k + 2)] = static_cast<int16_t>(*c);
        }
        cfg.skip_white();
    }
}

void ReadCommands(CfgReader& cfg) {
    while (auto w = cfg.word()) {
        if (!w->empty() && (*w)[0] == 0x1A) continue;
        if (w->size() > kMaxCommand) ConfigurationError("a command longer than 79 characters");
        if (!TestCommand(*w)) ShowErrorMessage(msg::CommandLineError, 1);
    }
}

void OpenDatabaseFiles() {
    bool failed = false;
    for (int i = 1; i <= 4; ++i) {
        if (!DBFile[static_cast<size_t>(i)].open(DbName[static_cast<size_t>(i)], "rb")) {
            ShowFileErrorMessage(DbName[static_cast<size_t>(i)], 9 + i);
            failed = true;
        }
    }
    if (failed) throw plat::ProgramExit{1};
}

void StartSession(const std::vector<std::string>& args, bool interactive) {
    SETVMODE(3);
    W_CLEAR(0, 0, 0, 23, 79, 0x07);
    SetDefaultSettings();
    Mouse = interactive ? static_cast<int16_t>(M_EXIST()) : 0;
    QKHelp = ProgramHelpPath(plat::program_dos_path());
    if (args.size() < 3) {
        if (!interactive) throw plat::ProgramExit{2};
        UsageExit();
    }

    // The drive: its letter, optionally "=DIR" naming the host directory it maps to.
    const std::string& drive = args[2];
    if (drive.empty() || !std::isalpha(static_cast<unsigned char>(drive[0]))) {
        if (!interactive) throw plat::ProgramExit{2};
        UsageExit();
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
    if (drive.size() > 2 && drive[1] == '=') plat::map_drive(letter, drive.substr(2));
    const std::string prefix = std::string(1, letter) + ":";

    OutPath.clear();
    GRFPath.clear();
    DbName[kCfgFile] = args[1] + ".cfg";
    if (!DBFile[kCfgFile].open(DbName[kCfgFile], "rb")) {
        ShowFileErrorMessage(DbName[kCfgFile], 10);
        throw plat::ProgramExit{1};
    }
    CfgReader cfg(ReadWholeFile(DBFile[kCfgFile]));

    for (int i = 1; i <= 4; ++i) DbName[static_cast<size_t>(i)] = prefix + Text(cfg, "a database file path", kMaxPath);
    DBHelp = prefix + Text(cfg, "the help file path", kMaxPath);
    YearFile = YearFileOf(DBHelp);
    Text(cfg, "the sixth path", kMaxPath);
    OpenDatabaseFiles();
    AdjDist = 5;

    const int64_t fields = Number(cfg, "the number of fields", 0, 1 << 20);
    const int64_t indexes = Number(cfg, "the number of indexes", 0, 1 << 20);
    const int64_t formats = Number(cfg, "the number of browse formats", 0, kMaxFormats);
    cfg.skip_white();
    DB_Title = Text(cfg, "the database title", kMaxTitle);
    if (fields > kMaxFields) ShowErrorMessage(msg::TooManyFields, 1);
    if (indexes > kMaxIndexes) ShowErrorMessage(msg::TooManyIndexes, 1);
    NumFields = static_cast<int16_t>(fields);
    NumFormats = static_cast<int16_t>(formats);

    size_t used = 0;
    ReadIndexes(cfg, static_cast<int>(indexes), interactive, used);
    ReadFields(cfg, NumFields, used);
    ReadFormats(cfg, NumFormats);
    ReadCommands(cfg);
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i].size() > kMaxCommand || !TestCommand(args[i])) {
            if (!interactive) throw plat::ProgramExit{2};
            UsageExit();
        }
    }

    MouseDelayDec = static_cast<int16_t>(MouseDelay / 25);
    if (Mono) ApplyMonochrome();
    DBFile[kCfgFile].close();
    for (auto& w : WorkBuffer) {
        if (!Allocate(w, kWorkBufferSize, used)) ShowErrorMessage(msg::NoMemoryForBuffers, 1);
        w.assign(kWorkBufferSize, 0);
    }
    Buffers = 4;
}

}  // namespace

void StartUp(const std::vector<std::string>& args) { StartSession(args, true); }

void StartUpBatch(const std::vector<std::string>& args) { StartSession(args, false); }

}  // namespace dk

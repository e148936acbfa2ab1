// The session state shared by all modules, and its reset to the values before start-up.
#include "colours.h"
#include "delvekit.h"
#include "runstate.h"

namespace dk {

// DbName and DBFile run in parallel: OpenDatabaseFiles opens slots 1 to 4, each from the name at
// the same index, and the configuration file uses slot kCfgFile.
std::array<std::string, 5> DbName;
words::WordRule DbWords;
std::array<plat::File, 5> DBFile;
std::string DB_Title, QKHelp, DBHelp, YearFile;
int16_t NumFields = 0, NumIndexes = 0, NumFormats = 0;
std::vector<FieldData> Fields;
std::vector<IndexData> Index;
std::array<std::string, kMaxFormats> BFHdrs;
// Ten triples of numbers per format. TakeFormats lowers the first number of a triple by one, so 1
// in the file is stored as 0, and zeroes whatever the file does not fill.
std::array<std::array<int16_t, 30>, kMaxFormats> BFData{};
int16_t BFNum = 0;
uint16_t LV2StrSize = 32;
int16_t AdjDist = 5;
// StartSession sets MouseDelayDec to MouseDelay / 25 once the commands are applied; the defaults
// already agree, 100 / 25 = 4.
int16_t Mouse = 0, MouseSense = 8, MouseDelay = 100, MouseDelayDec = 4, Mono = 0;
int16_t Color1, Color2, Color3, Color4, Color5, Color6, Color7, Color8, Color9, Color10, Color11,
    Color12, Color13, Color14;
std::string OutPath, GRFPath;
int16_t DelimChar = 0x22, LLConv = 0, FD_NameLen = 12, FD_LineCol = 15;
std::array<std::vector<uint8_t>, 2> WorkBuffer;
int16_t Buffers = 0;
std::array<LV2Struct, kLV2Entries> LV2Info{};
std::array<LV1Struct, kLV1Entries> LV1Info{};
std::vector<HitEntry> HitBuffer;
std::array<SearchSetData, kMaxSets + 1> SearchSet;
int16_t NumSets = 0;
int32_t Hits = 0;
// Indexed by hit number from 1, so a table in use has Hits + 1 entries; empty means there are no
// tags.
std::vector<uint8_t> RecTag;
int16_t CurNdx = 0;
std::string SetName;
mmenu mm;
pmenu pm;
std::string Blank(82, ' ');
std::string Str10;
// Limits the bytes start-up may reserve, added up over its tables; 0 means no limit.
size_t StartUpMemoryLimit = 0;

const char* const QK_Header =
    "DELVEKIT:  MERU CD-ROM SEARCH AND RETRIEVAL SOFTWARE - VERSION 4 02/28/94";
const std::array<const char*, 4> LogicTxt{"   ", "AND", "OR ", "NOT"};
const char* const AdjStr = " ADJ ";
const char* const ToStr = " TO ";
std::string Lfile = "leftside.gbg", Rfile = "riteside.gbg", HitsFile = "hits.gbg", MergedFile = "merged.txt";

void UseDefaultHitFileNames() {
    Lfile = "leftside.gbg";
    Rfile = "riteside.gbg";
    HitsFile = "hits.gbg";
    MergedFile = "merged.txt";
}

// The position, counted from 0, is the message number, so the empty strings must stay: 9 is the
// indexing error, 14 the command line one.
const std::array<const char*, 18> err_messages{
    " NOT ENOUGH MEMORY FOR WORKING BUFFERS ",
    " TOO MANY SEARCH SETS ",
    " NO QUERY SPECIFIED YET ",
    " SEARCH RESULTED IN NO HITS ",
    " NO RECORDS SELECTED YET ",
    " INVALID ENTRY ",
    " ENTRY BEYOND VALID RANGE ",
    " NOT ENOUGH MEMORY FOR OUTPUT TAGS ",
    " NOT ENOUGH MEMORY TO INDEX RECORDS ",
    " INDEXING ERROR IN CONFIGURATION FILE ",
    " TOO MANY DATA FIELDS (MAX = 512) ",
    " TOO MANY INDEXED FIELDS (MAX = 512) ",
    " NOT ENOUGH DISK SPACE TO RUN SEARCH ",
    "",
    " CFG FILE ERROR:  COMMAND LINE PORTION ",
    " SET FILE ERROR:  INVALID SEARCH SET FILE ",
    " SET FILE ERROR:  DATABASE INFO MISMATCH ",
    "",
};

void SetDefaultColours() {
    SetColourScheme(ColourSet::Standard);
}

// StartSession runs this before reading the configuration, so commands there override these
// values. OutPath, GRFPath and Mouse are not touched; callers set them.
void SetDefaultSettings() {
    Mono = 0;
    MouseSense = 8;
    DelimChar = 0x22;
    MouseDelay = 100;
    MouseDelayDec = 4;
    LLConv = 0;
    SetDefaultColours();
    FD_NameLen = 12;
    FD_LineCol = 15;
    LV2StrSize = 32;
    // Keeps the text form and accent rule of an earlier database from reaching the next one.
    DbWords = {};
}

void ResetSession() {
    for (auto& n : DbName) n.clear();
    DbWords = {};
    for (auto& f : DBFile) f.close();
    DB_Title.clear();
    QKHelp.clear();
    DBHelp.clear();
    YearFile.clear();
    NumFields = NumIndexes = NumFormats = 0;
    Fields.clear();
    Index.clear();
    for (auto& h : BFHdrs) h.clear();
    BFData = {};
    BFNum = 0;
    AdjDist = 5;
    Mouse = 0;
    SetDefaultSettings();
    OutPath.clear();
    GRFPath.clear();
    for (auto& w : WorkBuffer) w.clear();
    Buffers = 0;
    HitBuffer.clear();
    SearchSet = {};
    NumSets = 0;
    Hits = 0;
    RecTag.clear();
    CurNdx = 0;
    SetName.clear();
    mm = {};
    pm = {};
    Blank.assign(82, ' ');
    Str10.clear();
    UseDefaultHitFileNames();
    ResetRunState();
}

}  // namespace dk

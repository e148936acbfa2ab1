// Shared records and the session state of the whole program.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/entries.h"
#include "formats/setfile.h"
#include "messages.h"
#include "platform/dosfs.h"
#include "platform/unicode_text.h"
#include "words/words.h"

namespace dk {

// ---------------------------------------------------------------- records
struct FieldData {
    std::string Name;            // exactly 14 characters after loading (padded with blanks)
    int16_t Length = 0;
    char Type = ' ';
    std::array<char, 2> Selected{0x10, 0x20};  // [0] full display, [1] output; 0x10 chosen
    std::string FullName;  // the name JSON and TSV output use, from the end of the field line ("" = Name)
};

struct IndexData {
    std::string Name;  // at most 14 characters
    char Type = '3';   // '1' numeric, '3' text
    int16_t LV2NumBlks = 0;
    int16_t LV2TopBlkSize = 0;
    int16_t LV2EndBlkSize = 0;
    uint32_t LV3Addr = 0;
    uint32_t LV2Addr = 0;
    uint32_t MainOffset = 0;
    int16_t DataFieldNum = -1;
};

// Mouse map of a screen: a click inside the rectangle becomes the key event (ext, key).
struct mousemap {
    uint8_t x_min, x_max, y_min, y_max, ext, key;
};

// Pop-up menu description and its mouse description (menu engine).
struct pmenu {
    int16_t mssg_t = -1, mssg_l = 0, attr_mssgbox = 0, attr_mssglin = 0;
    std::array<std::string, 5> msgs{};
    int16_t menu_t = 0, menu_l = 0, attr_menubox = 0, attr_menuopt = 0, attr_menultr = 0,
            attr_menubar = 0;
    std::array<std::string, 21> opts{};
    int16_t attr_title = 0;
    std::string title;
};

// The attributes of a pop-up menu: frame and title marks, options, hot letters, bar, title.
struct MenuColours {
    int16_t box = 0, option = 0, letter = 0, bar = 0, title = 0;
};

struct mmenu_key {
    int16_t x1, x2, y1, y2, ext, key;
};
struct mmenu {
    int16_t x_min = 0, x_max = 79, y_min = 0, y_max = 24;
    int16_t numkeys = 0;
    std::array<mmenu_key, 20> keymap{};
};

// ---------------------------------------------------------------- limits
constexpr int kMaxFields = 512;
constexpr int kMaxIndexes = 512;
constexpr int kMaxFormats = 5;
constexpr int kMaxSets = 14;
constexpr int kLV1Entries = 2170;
constexpr int kLV2Entries = 2045;
constexpr int kWorkBufferSize = 64496;

// ---------------------------------------------------------------- session state
extern std::array<std::string, 5> DbName;
extern std::array<plat::File, 5> DBFile;
extern std::string DB_Title, QKHelp, DBHelp, YearFile;
// The database's text form and its rule for words and terms, from the commands "/E=" and
// "/A=" of its configuration file; every caller of words/ passes it.
extern words::WordRule DbWords;
// How the database's record and term bytes are read: code page 437 or UTF-8.
inline plat::TextForm DbTextBytes() {
    return DbWords.form == words::TextForm::Utf8 ? plat::TextForm::Utf8 : plat::TextForm::Cp437;
}
extern int16_t NumFields, NumIndexes, NumFormats;
extern std::vector<FieldData> Fields;
extern std::vector<IndexData> Index;
extern std::array<std::string, kMaxFormats> BFHdrs;
extern std::array<std::array<int16_t, 30>, kMaxFormats> BFData;
extern int16_t BFNum;
extern uint16_t LV2StrSize;
extern int16_t AdjDist;
extern int16_t Mouse, MouseSense, MouseDelay, MouseDelayDec, Mono;
extern int16_t Color1, Color2, Color3, Color4, Color5, Color6, Color7, Color8, Color9,
    Color10, Color11, Color12, Color13, Color14;
extern std::string OutPath, GRFPath;
extern int16_t DelimChar, LLConv, FD_NameLen, FD_LineCol;

// Working buffers: two heap blocks of kWorkBufferSize bytes; the term tables double as
// the third and fourth in the original layout, here they stay typed.
extern std::array<std::vector<uint8_t>, 2> WorkBuffer;
extern int16_t Buffers;
extern std::array<LV2Struct, kLV2Entries> LV2Info;
extern std::array<LV1Struct, kLV1Entries> LV1Info;

// The first hits of the last search (up to 24,000 entries), for the record displays.
extern std::vector<HitEntry> HitBuffer;

extern std::array<SearchSetData, kMaxSets + 1> SearchSet;
extern int16_t NumSets;
extern int32_t Hits;
extern std::vector<uint8_t> RecTag;  // empty means released
extern int16_t CurNdx;
extern std::string SetName;
extern mmenu mm;
extern pmenu pm;
extern std::string Blank;
extern std::string Str10;

extern const char* const QK_Header;
extern const std::array<const char*, 4> LogicTxt;
extern const char* const AdjStr;
extern const char* const ToStr;
extern const std::array<const char*, 18> err_messages;

// Temporary hit files of a search: these names in the current directory, or names of a
// batch run's own (a reset session has the first).
extern std::string Lfile;       // "leftside.gbg", the result
extern std::string Rfile;       // "riteside.gbg", the hits of the newest set
extern std::string HitsFile;    // "hits.gbg", the output of a logical merge
extern std::string MergedFile;  // "merged.txt", the output of a merge of runs
void UseDefaultHitFileNames();
// Deletes them (a missing file is no error).
void DeleteTempFiles();

// Bytes the session may take for its tables and working buffers at start-up; 0 for no
// limit. Lets a test run start-up as if memory had run out.
extern size_t StartUpMemoryLimit;

// The colour scheme's default attributes.
void SetDefaultColours();
// The settings' values before any configuration command: mouse timing, colours,
// delimiter, field-name width, level-2 entry size.
void SetDefaultSettings();

// Reset every session variable to its value before start-up, and every module's run state
// (runstate.h): tests run many sessions.
void ResetSession();

}  // namespace dk

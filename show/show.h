// Record retrieval and display: the window of loaded hit records, the browse list and
// the full record display with the query's terms highlighted.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "delvekit.h"
#include "formats/record.h"
#include "platform/unicode_text.h"
#include "words/words.h"

namespace dk {

// ---------------------------------------------------------------- the record window
constexpr int kWindowSlots = 15;
constexpr int32_t kBufferEntries = 8000;                      // hit entries per hit buffer
constexpr int32_t kBufferBytes = kBufferEntries * 8;          // 64000

// One slot of the window: the copy of a hit's record. A record the record file could not
// give in full (or whose hit entry could not be read) keeps the bytes it got, marked short.
struct RecordCopy {
    std::vector<uint8_t> bytes;
    bool loaded = false;
    bool short_read = false;
};

extern std::array<RecordCopy, kWindowSlots> RecAddr;
extern int16_t MinRec, MaxRec, NumInMem, RecNum, FieldsInRecord;
extern int32_t TopRec, BtmRec, CurRec;
// Positions in the hit list as (buffer, byte offset): buffer k holds hit entries
// k * 8000 .. k * 8000 + 7999. Buffers 0-2 are the search's hit buffer; the hits after
// them are read from the hit file a block at a time.
extern int32_t MinBuff, MinOffset, MaxBuff, MaxOffset;
extern uint16_t RecLen;

// Replaces the window by the up to 15 hits after it / before it.
void LoadNextRecs();
void LoadPrevRecs();
// Releases the record copies of slots MinRec..MaxRec.
void FreeRecs();

// Window positioning (each frees the window first).
void StartAtFirstHit();
void GoToHit(int32_t n);   // hit n becomes the window's first record and CurRec
void GoToLastHit();        // the window ends with the last hit; CurRec = Hits
// Steps of the full display to the next / previous hit (loading a window at its edge).
void NextRecordFromFull();
void PrevRecordFromFull();

// The hit file "leftside.gbg" is opened on demand for hits past the hit buffer; closed
// when the browse list closes. Counts the blocks read (for tests and benchmarks).
void CloseHitFile();
uint64_t HitBlocksRead();

// ---------------------------------------------------------------- drawing helpers
// Writes a string into page 0 at (x, y), at most count bytes when count > 0, stopping at
// a zero byte; highlight markers (bytes below 0x20) show their characters in hilite for
// the length of their term.
void WriteStringHilite(int x, int y, int count, int attrib, int hilite,
                       std::span<const uint8_t> str);
// Sets every tag to symbol and redraws column 0 of the window's rows in color.
void TagRecords(int color, int symbol);

// The next character of UTF-8 record text: a paragraph mark (byte 0xFF, never UTF-8)
// where the text does not break there is a blank, as code page 437 shows it.
inline bool NextRecordCluster(plat::ClusterReader& reader, plat::Cluster& c) {
    constexpr int kParagraphMark = 0xFF;
    if (reader.peek_byte() != kParagraphMark) return reader.next(c);
    reader.skip_byte();
    c = plat::Cluster{};
    return true;
}

// Builds the browse line of a record in format f into line (78 visible bytes). False
// when no triple found anything to show.
bool BuildBrowseLine(std::span<const uint8_t> record, int f, std::array<uint8_t, 80>& line);
// The same for a UTF-8 record: the line as UTF-8 text of 78 cells, each triple's text
// from its column for at most its width in cells (a double-width character that does not
// fit shows as a blank; one overwritten in half leaves a blank in the other half).
bool BuildBrowseText(std::span<const uint8_t> record, int f, std::string& line);

// ---------------------------------------------------------------- highlighting
extern std::array<uint8_t, 40> HiliteChar;
extern std::array<int16_t, 20> HiliteLen;
// 0 removes every marker of the record copy; 1 marks every set's term in every field;
// 2 only in the field of the set's index; other values mark nothing.
void HiliteRecord(std::span<uint8_t> rec, int hl_type);
// UTF-8 records are never marked in place (a marker byte would stand for a character of
// any length): the spans to highlight in the record copy at `base`, sorted, as byte
// offsets. HiliteRecord fills them; the record display draws by them.
struct TextHighlights {
    const uint8_t* base = nullptr;
    size_t size = 0;
    std::vector<words::Span> spans;
    // Whether the byte at p of the record copy lies in a highlighted span.
    [[nodiscard]] bool covers(const uint8_t* p) const;
};
extern TextHighlights Utf8Hilites;
// UTF-8 text of a record copy on page 0 from (row, col): the part from display column
// `first` on, at most `cells` cells of it, stopping at a zero byte; the bytes
// Utf8Hilites covers are drawn in hilite, the others in attrib.
void WriteTextHilite(int row, int col, int first, int cells, int attrib, int hilite,
                     std::span<const uint8_t> str);

// ---------------------------------------------------------------- full record display
struct LineFormat {
    const uint8_t* Txt = nullptr;
    uint16_t Len = 0;
};
constexpr int kMaxRecLines = 512;
extern std::array<std::array<LineFormat, 2>, kMaxRecLines> RecLine;
extern int16_t ChPerPnl;

// Display options, kept for the session.
struct DisplayOptions {
    int hilite = 1;     // 1 all fields, 2 search field, 3 off
    int dbl_sp = 0;
    int rtn_nulls = 0;
    std::array<int, 5> menu_choice{1, 1, 1, 1, 1};
};
DisplayOptions& Options();

// Lays out the record into RecLine (names and text parts, wrapped as the display shows
// them); the number of the last line. Sets FD_LineCol and ChPerPnl from FD_NameLen.
int LayoutRecord(const RecordCopy& rec);
// Draws laid-out line `line` on row loc from horizontal offset col.
void ShowRecLine(int loc, int line, int col, int hl_color);

// key::Esc back to the browse list, key::F10 back to the main menu.
int FullRecordDisplay(RecordCopy& record);
// The browse list behind the main menu's Display choice; always key::Esc.
int BrowseRecords();

}  // namespace dk

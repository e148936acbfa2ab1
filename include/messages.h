// The numbered messages of err_messages and the routine that shows them, and the slots of
// the database file table. Every screen module reports through these.
#pragma once

#include <string>
#include <vector>

namespace dk {

namespace msg {
constexpr int NoMemoryForBuffers = 0;   // " NOT ENOUGH MEMORY FOR WORKING BUFFERS "
constexpr int TooManySets = 1;          // " TOO MANY SEARCH SETS "
constexpr int NoQuery = 2;              // " NO QUERY SPECIFIED YET "
constexpr int NoHits = 3;               // " SEARCH RESULTED IN NO HITS "
constexpr int NoRecordsSelected = 4;    // " NO RECORDS SELECTED YET "
constexpr int InvalidEntry = 5;         // " INVALID ENTRY "
constexpr int BeyondRange = 6;          // " ENTRY BEYOND VALID RANGE "
constexpr int NoMemoryForTags = 7;      // " NOT ENOUGH MEMORY FOR OUTPUT TAGS "
constexpr int NoMemoryToIndex = 8;      // " NOT ENOUGH MEMORY TO INDEX RECORDS "
constexpr int IndexingError = 9;        // " INDEXING ERROR IN CONFIGURATION FILE "
constexpr int TooManyFields = 10;       // " TOO MANY DATA FIELDS (MAX = 512) "
constexpr int TooManyIndexes = 11;      // " TOO MANY INDEXED FIELDS (MAX = 512) "
constexpr int NoDiskSpace = 12;         // " NOT ENOUGH DISK SPACE TO RUN SEARCH "
constexpr int CommandLineError = 14;    // " CFG FILE ERROR:  COMMAND LINE PORTION "
constexpr int InvalidSetFile = 15;      // " SET FILE ERROR:  INVALID SEARCH SET FILE "
constexpr int SetFileMismatch = 16;     // " SET FILE ERROR:  DATABASE INFO MISMATCH "
}  // namespace msg

// Shows message err_num centred on row 0 in blinking white on red with a beep. The fatal
// form (exitcode 1) records it in ExitMessages() and ends the program (plat::ProgramExit);
// the other waits for a key and redraws the title line.
void ShowErrorMessage(int err_num, int exitcode);

// " COULD NOT OPEN " and the file name after it on one row.
void ShowCouldNotOpen(int page, int row, int attr, const std::string& name);

// Messages that a start-up failure left on the screen; written to standard error once
// the terminal has been restored.
std::vector<std::string>& ExitMessages();

// DbName / DBFile slots.
constexpr int kCfgFile = 0, kPostingFile = 1, kLevel2File = 2, kLevel3File = 3,
              kRecordFile = 4;

}  // namespace dk

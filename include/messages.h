// The numbered messages of err_messages, and the slots of the database file table.
#pragma once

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

// DbName / DBFile slots.
constexpr int kCfgFile = 0, kPostingFile = 1, kLevel2File = 2, kLevel3File = 3,
              kRecordFile = 4;

}  // namespace dk

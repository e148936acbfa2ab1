// Record output: the menus that choose which records, which fields and where (F8 in the
// browse list and the full record display), the file-name dialog, and the writing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dosfs.h"
#include "platform/printer.h"

namespace dk {

// The open output: a file, or a print job on the print command.
struct OutStream {
    plat::File file;
    plat::PrintJob printer;
    bool printing = false;

    // Opens the output file ("wb" or "ab"), unbuffered: each record goes out in one write.
    bool open_file(const std::string& name, const char* mode);
    bool write(std::string_view text);
    // Closes the destination; false when not everything reached it.
    bool close();
};

extern int16_t OutRecs;        // 0 the single record passed in, 1 all hits, 2 tagged hits
extern int32_t NumberOut;      // 1 for a single record, Hits for all or tagged, 0 for none
extern int32_t CurrentRecord;  // hit number being examined while writing
extern OutStream FP_Out;
extern std::string FileName;   // the output file name, kept between outputs

// start_menu 0: from the browse list (RECORD menu first); 1: from the full display, only
// the record copy recaddress is written (DATA FIELDS first). Returns 0.
int Output(int start_menu, std::span<uint8_t> recaddress);
// When the DOS name is a file no output may replace (a database or hit file): says so on
// page 0 in rows row to row + 3, waits for a key, and returns true.
bool RefuseProtectedFile(const std::string& dos_name, int row);
// Asks for the output file's name and opens FP_Out on it: 1 when open, 0 when skipped.
int GetSaveName(int out_format);
// Writes the records to FP_Out: num_out 1 the record recaddress, else the hits that
// OutRecs names. Shows the count written so far and any failure.
void WriteData(std::span<uint8_t> recaddress, int out_format, int32_t num_out);

// Output's remembered choices and file name back to their start values (a new session).
void ResetOutput();

}  // namespace dk

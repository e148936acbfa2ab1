// Start-up, messages, the main menu and the query panel routines shared by other screens.
#pragma once

#include <string>
#include <vector>

#include "delvekit.h"
#include "platform/platform.h"

namespace dk {

// Runs the program as its command line says; returns the process exit status.
int RunDelvekit(const std::vector<std::string>& args);

// Start-up (reads the configuration, opens the database); throws plat::ProgramExit on a
// fatal condition.
void StartUp(const std::vector<std::string>& args);
// The main screen and the main menu loop, until Quit.
void MainMenu();

void ShowErrorMessage(int err_num, int exitcode);
void ShowFileErrorMessage(const std::string& file_name, int line);
int TestCommand(const std::string& com_str);

void ShowMainBox(int page);
void ShowSearchSet(int page, int numset, int color);
void ExchangeMainWindow();
void ShowScrollMenu();

// The field selection panel: sel_type 0 new, 1 edit, 2 previous (no panel); offset 0 the
// full display's marks, 1 the output marks. The number of fields chosen.
int SelectFields(int sel_type, int offset);
void ShowFieldName(int row, int field_num, int color, int offset);

// Deletes the temporary hit files of a search (a missing file is no error).
void DeleteTempFiles();

}  // namespace dk

namespace dk {

// Messages that a start-up failure left on the screen; written to standard error once
// the terminal has been restored.
std::vector<std::string>& ExitMessages();

// Start-up without the screen's waits, for the batch front end: reads the configuration
// and opens the database exactly as the program does. Throws plat::ProgramExit on failure
// (the reasons are in ExitMessages()).
void StartUpBatch(const std::vector<std::string>& args);

// A configuration the reader cannot accept beyond the numbered messages: a limit of the
// data model exceeded, or the file ending early. Shown and recorded, then the program ends.
[[noreturn]] void ConfigurationError(const std::string& what);

}  // namespace dk

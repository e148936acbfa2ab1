// Start-up, configuration and the main menu.
#pragma once

#include <string>
#include <vector>

#include "delvekit.h"
#include "messages.h"
#include "querypanel.h"
#include "fieldselect.h"
#include "platform/platform.h"
#include "session/startup.h"

namespace dk {

// Runs the program as its command line says; returns the process exit status.
int RunDelvekit(const std::vector<std::string>& args);

// Start-up (reads the configuration, opens the database); throws plat::ProgramExit on a
// fatal condition.
void StartUp(const std::vector<std::string>& args);
// The main screen and the main menu loop, until Quit.
void MainMenu();

void ShowFileErrorMessage(const std::string& file_name, int line);

// File/Save and File/Load: search-set files. SaveSetFile: 1 written, 0 cancelled or
// failed (said on screen). LoadSetFile: the results of ReadSetFile, 0 when cancelled.
int SaveSetFile();
int LoadSetFile();

// Search: ExecuteSearch with its progress, notices and failures on the screen; returns
// what ExecuteSearch returns.
int32_t SearchOnScreen();
// Deletes the temporary hit files of the current directory unless another program has
// claimed them for its searches there.
void DeleteOwnTempFiles();
// What the search calls at least once per block of work while the main menu's Search
// runs (SearchReport::poll): the place to present the screen (about every 100 ms) and to
// take Ctrl-C. Returns false to cancel the search.
bool SearchPoll();

}  // namespace dk

namespace dk {

// A configuration error on the screen: shown and recorded, then the program ends.
[[noreturn]] void ConfigurationError(const std::string& what);

}  // namespace dk

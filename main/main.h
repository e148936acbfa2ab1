// Start-up, messages, the main menu and the query panel routines shared by other screens.
#pragma once

#include <string>
#include <vector>

#include "delvekit.h"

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

// Deletes the temporary hit files of a search (a missing file is no error).
void DeleteTempFiles();

}  // namespace dk

// Start-up: the command line and the configuration file become the session state. No
// screen: each program reports through its own StartUpReport.
#pragma once

#include <string>
#include <vector>

#include "delvekit.h"
#include "platform/platform.h"  // plat::ProgramExit

namespace dk {

// Where start-up says what ends it or warns: the screen for the program, lines for
// standard error in the batch tool. The fatal calls end start-up (plat::ProgramExit).
class StartUpReport {
public:
    virtual ~StartUpReport() = default;
    // "PROBLEM OPENING FILE name" for a file start-up cannot open (screen row `line`);
    // start-up ends after every database file has been tried.
    virtual void cannot_open(const std::string& file_name, int line) = 0;
    // Numbered message err_num of err_messages; ends start-up with status 1.
    [[noreturn]] virtual void fatal(int err_num) = 0;
    // A configuration the reader cannot accept beyond the numbered messages: a limit of
    // the data model exceeded, or the file ending early. Ends start-up with status 1.
    [[noreturn]] virtual void configuration_error(const std::string& what) = 0;
    // The n-th (from 0) index dropped for its block count of 0, then the end of the list.
    virtual void dropped_index(int n, const std::string& name) = 0;
    virtual void dropped_indexes_listed() = 0;
    // A command line start-up cannot use (problem empty: too few arguments); status 2.
    [[noreturn]] virtual void usage(const std::string& problem) = 0;
};

// The batch tools' report: every fatal message goes to ExitMessages() (for standard
// error), warnings to warnings; nothing is drawn and no display back-end is needed.
class BatchStartUpReport : public StartUpReport {
public:
    void cannot_open(const std::string& file_name, int line) override;
    [[noreturn]] void fatal(int err_num) override;
    [[noreturn]] void configuration_error(const std::string& what) override;
    void dropped_index(int n, const std::string& name) override;
    void dropped_indexes_listed() override {}
    [[noreturn]] void usage(const std::string& problem) override;
    std::vector<std::string> warnings;
};

// Reads the configuration and opens the database: the command line and the configuration
// file become the session state, each fault reported through `report`. Throws
// plat::ProgramExit on failure (status 1, or 2 for a bad command line). The program
// clears its screen and finds its mouse and help file first; a batch session draws
// nothing and needs no display back-end.
void StartSession(const std::vector<std::string>& args, StartUpReport& report);

// Start-up without the screen, for the batch front ends: reads the configuration and
// opens the database exactly as the program does, reporting through `report`. Throws
// plat::ProgramExit on failure (status 1, or 2 for a bad command line).
void StartUpBatch(const std::vector<std::string>& args, StartUpReport& report);
// The same with a BatchStartUpReport: the reasons of a failure are in ExitMessages().
void StartUpBatch(const std::vector<std::string>& args);

// The line that says what is wrong with the configuration file, as shown and recorded.
std::string ConfigurationErrorText(const std::string& what);
// "PROBLEM OPENING FILE name" with where it was looked for on this machine, for standard
// error.
std::string CouldNotOpenText(const std::string& file_name);

// Checks one configuration command and applies it: 1 accepted, 0 rejected.
int TestCommand(const std::string& com);

}  // namespace dk

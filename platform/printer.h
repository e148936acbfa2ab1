// The PC's printer port, mapped to a print command: DELVEKIT_PRINTER (a command and its
// arguments, split on blanks, run without a shell) or else lpr when it is on the PATH.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// The print command's words; empty when there is none.
std::vector<std::string> print_command();

// The printer status byte: 0x08 (I/O error) when there is no print command, else 0x90
// (selected, not busy).
int printer_status();
constexpr int kPrinterIoError = 0x08;

// One print job: the print command runs with its standard input on a pipe that receives
// the text; its own output is discarded so it cannot disturb the screen.
class PrintJob {
public:
    PrintJob() = default;
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    ~PrintJob();

    // Starts the command; false when there is none or it cannot be started.
    bool start();
    // false when the command no longer reads (it ended or failed).
    bool write(const void* data, size_t n);
    // Closes the pipe and waits for the command; true when it ended with status 0.
    bool finish();

private:
    int fd_ = -1;
    int pid_ = -1;
};

}  // namespace plat

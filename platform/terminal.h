// The terminal back-end: shows the displayed video page in a terminal through ncursesw and
// reads the keyboard and the mouse from it.
//
// Use:
//     plat::set_backend(plat::make_terminal_backend());   // takes over the terminal
//     ... run the program ...
//     plat::terminal_shutdown();                           // gives the terminal back
// Destroying the back-end (plat::set_backend(nullptr), or the end of the process) gives the
// terminal back as well; so do signals, std::terminate and fatal signals.
//
// Ctrl-C: the terminal keeps its interrupt character, so Ctrl-C arrives as SIGINT even
// while the program is busy. The signal only sets a flag; the next time the program polls
// for input (pump, wait_input) the back-end throws plat::ProgramExit{130}. The caller
// catches it, deletes its temporary files and ends with that status. A second Ctrl-C
// before the first one has been seen ends the process at once (terminal restored, status
// 130 from the signal). SIGTERM and SIGHUP restore the terminal and end the process with
// the signal's default action. Ctrl-Z gives the terminal back while the process is stopped
// and repaints the screen when it continues.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace plat {

// Takes over the terminal on standard input and output. Throws std::runtime_error when they
// are not a terminal or the terminal type is unknown (the terminal is then left untouched).
std::unique_ptr<Backend> make_terminal_backend();

// Restores the terminal now: mouse tracking off, colours and cursor normal, the normal
// screen back. Safe to call at any time and more than once; afterwards the back-end draws
// nothing and reads no input.
void terminal_shutdown();

}  // namespace plat

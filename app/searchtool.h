// The batch search tool, delvekit-search, as a routine: its command line in, its exit
// status out, its output on standard output and its messages on standard error. The
// process around it (app/delvekit-search.cpp) finishes standard output.
#pragma once

namespace dk {

// Runs the tool on argv (argv[0] its name): 0 success, 1 a failure (with a message on
// standard error), 2 a usage error, 128 + a signal's number when interrupted.
int RunSearchTool(int argc, char** argv);

// Writes what standard output still holds and closes it: a write that fails there fails
// the run with a message, as one that failed earlier does. The exit status to end with.
int FinishSearchToolOutput(int status);

}  // namespace dk

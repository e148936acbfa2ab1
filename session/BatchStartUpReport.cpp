// Start-up's report for the batch tools: lines for standard error, nothing drawn.
#include <string>

#include "session/startup.h"

namespace dk {

// Queues the text and returns, so the caller decides whether start-up goes on; the reports that
// end the run throw ProgramExit.
void BatchStartUpReport::cannot_open(const std::string& file_name, int) {
    ExitMessages().push_back(CouldNotOpenText(file_name));
}

void BatchStartUpReport::fatal(int err_num) {
    // A number outside the table adds no message, but the run still ends with status 1.
    if (err_num >= 0 && err_num < static_cast<int>(err_messages.size()))
        ExitMessages().push_back(err_messages[static_cast<size_t>(err_num)]);
    throw plat::ProgramExit{1};
}

void BatchStartUpReport::configuration_error(const std::string& what) {
    ExitMessages().push_back(ConfigurationErrorText(what));
    throw plat::ProgramExit{1};
}

void BatchStartUpReport::dropped_index(int, const std::string& name) {
    warnings.push_back("WARNING:  THE FOLLOWING INDEX WILL NOT BE USED: " + name);
}

// Ends with status 2, which tells a usage problem from the status 1 of the other exits.
void BatchStartUpReport::usage(const std::string& problem) {
    if (!problem.empty()) ExitMessages().push_back(problem);
    throw plat::ProgramExit{2};
}

}  // namespace dk

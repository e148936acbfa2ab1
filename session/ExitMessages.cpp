/*
 * Gives callers a mutable reference to the message lines kept in the run state.
 */
#include <string>
#include <vector>

#include "messages.h"
#include "runstate.h"

namespace dk {

namespace {
struct ExitMessageList {
    std::vector<std::string> lines;
};
}  // namespace

std::vector<std::string>& ExitMessages() { return RunState<ExitMessageList>().lines; }

}  // namespace dk

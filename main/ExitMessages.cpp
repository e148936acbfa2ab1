/*
 * Holds one process-wide message list, created empty on the first call.
 */
#include "main/main.h"

namespace dk {

std::vector<std::string>& ExitMessages() {
    static std::vector<std::string> messages;
    return messages;
}

}  // namespace dk

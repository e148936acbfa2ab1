/*
 * Shows an open failure through the shared Blank string, queues a message for exit, then refills
 * Blank with spaces.
 */
#include <string>

#include "colours.h"
#include "main/main.h"
#include "utils/utils.h"

namespace dk {

void ShowFileErrorMessage(const std::string& file_name, int line) {
    Blank = "PROBLEM OPENING FILE " + file_name;
    SHOWSTR(0, line, 10, Attr(Role::Plain), Blank);
    ExitMessages().push_back(CouldNotOpenText(file_name));
    Blank.assign(82, ' ');
}

}  // namespace dk

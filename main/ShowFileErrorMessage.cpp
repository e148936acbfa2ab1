#include <string>

#include "main/main.h"
#include "platform/dosfs.h"
#include "utils/utils.h"

namespace dk {

namespace {

// Where the name was looked for on this machine, for the copy on standard error: the
// screen shows the name as the program knows it, which alone does not say which host
// directory a drive or the current directory stands for.
std::string WhereTried(const std::string& file_name) {
    const bool has_drive = file_name.size() >= 2 && file_name[1] == ':';
    const auto host = plat::to_host_path(file_name);
    if (!host) return " (drive " + file_name.substr(0, 2) + " is not mapped to a directory)";
    const bool relative = !(has_drive ? file_name.size() > 2 && file_name[2] == '\\'
                                      : !file_name.empty() && file_name[0] == '\\');
    if (relative) return " (looked for in the current directory: " + *host + ")";
    return " (tried " + *host + ")";
}

}  // namespace

std::string CouldNotOpenText(const std::string& file_name) {
    return "PROBLEM OPENING FILE " + file_name + WhereTried(file_name);
}

void ShowFileErrorMessage(const std::string& file_name, int line) {
    Blank = "PROBLEM OPENING FILE " + file_name;
    SHOWSTR(0, line, 10, Color1, Blank);
    ExitMessages().push_back(CouldNotOpenText(file_name));
    Blank.assign(82, ' ');
}

}  // namespace dk

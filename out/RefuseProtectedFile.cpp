/*
 * Resolves a DOS name to its host path, asks ProtectedFileAt what is there and, if it names
 * something, shows the refusal in capitals and waits for a key.
 */
#include <cctype>
#include <string>

#include "colours.h"
#include "delvekit.h"
#include "out/out.h"
#include "platform/dosfs.h"
#include "utils/utils.h"
#include "writer/writetarget.h"

namespace dk {

bool RefuseProtectedFile(const std::string& dos_name, int row) {
    const auto host = plat::to_host_path(dos_name);
    const std::string what = host ? ProtectedFileAt(*host) : std::string();
    // A name on an unmapped drive also ends here, unrefused.
    if (what.empty()) return false;
    std::string text = " CANNOT WRITE OVER " + what + " ";
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    BEEP();
    W_CLEAR(0, row, 0, row + 3, 79, Attr(Role::Plain));
    // From column 1, 78 characters end at column 78, within the row.
    SHOWSTR(0, row, 1, Color1, text.substr(0, 78));
    STRK_ANY(0, row + 1, 4, Attr(Role::Plain));
    return true;
}

}  // namespace dk

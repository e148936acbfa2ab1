// The output file's name: proposed as the current directory (or the /P= directory)
// with OUTPUT.ASC, edited in the save-file dialog, then opened.
#include <string>

#include "colours.h"
#include "delvekit.h"
#include "messages.h"
#include "out/out.h"
#include "utils/utils.h"

namespace dk {

namespace {

constexpr int kNameCapacity = 80;

// The directory part with its backslash; "" when it would leave no room for the name, so
// that OUTPUT.ASC opens in the current directory.
std::string ProposedDirectory() {
    std::string dir = OutPath.empty() ? plat::current_dos_dir() : OutPath;
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    if (dir.size() + 10 > kNameCapacity) dir.clear();
    return dir;
}

}  // namespace

int GetSaveName(int /*out_format*/) {
    ScreenBlock saved = W_SAVE(0, 21, 0, 24, 79);
    int cursor = 0;
    if (FileName.empty()) {  // the first time in the session
        FileName = ProposedDirectory();
        cursor = static_cast<int>(FileName.size());
        FileName += "OUTPUT.ASC";
    } else {
        cursor = static_cast<int>(FileName.size()) - 1;
    }
    int result = 0;
    for (;;) {
        const int choice = F_TSTNAM(0, 21, Attr(Role::EntryField), FileName, "record data", cursor,
                                    1, kNameCapacity, DbTextBytes());
        if (choice != 1 && choice != 2) break;
        if (RefuseProtectedFile(FileName, 21)) {  // the dialog again, with the name as it stands
            cursor = FileName.empty() ? 0 : static_cast<int>(FileName.size()) - 1;
            continue;
        }
        if (FP_Out.open_file(FileName, choice == 1 ? "wb" : "ab")) {
            result = 1;
            break;
        }
        ShowCouldNotOpen(0, 21, Attr(Role::Plain), FileName);
        STRK_ANY(0, 22, 4, Attr(Role::Plain));
        cursor = FileName.empty() ? 0 : static_cast<int>(FileName.size()) - 1;
    }
    W_RESTOR(0, 21, 0, 24, 79, saved, 1);
    return result;
}

}  // namespace dk

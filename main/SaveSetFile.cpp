// File/Save: the query and the identification of the database files to a search-set file.
// The file is written under a temporary name beside it and renamed into place only when
// complete, so a failed save leaves no half-written file (and an old file as it was).
#include <string>

#include "colours.h"
#include "dbtext.h"
#include "delvekit.h"
#include "main/main.h"
#include "out/out.h"
#include "query/setfile.h"
#include "utils/utils.h"

namespace dk {

namespace {

constexpr int kNameCapacity = 80;

// Shows a one-row message in the dialog's rows and waits for a key or button.
void SaveMessage(const std::string& text) {
    BEEP();
    W_CLEAR(0, 21, 0, 24, 79, Attr(Role::Plain));
    ShowDbMessage(0, 21, 1, Attr(Role::Plain), text, 78);
    STRK_ANY(0, 22, 4, Attr(Role::Plain));
}

bool QueryHasQuote() {
    for (int i = 0; i < NumSets; ++i) {
        const SearchSetData& s = SearchSet[static_cast<size_t>(i)];
        if ((s.IndexName + s.Term1 + s.Term2).find('"') != std::string::npos) return true;
    }
    return false;
}

// A text between double quotes cannot hold one, nor be longer than its field: such a set
// would load wrongly or not at all.
bool QueryWritable() {
    for (int i = 0; i < NumSets; ++i)
        if (!fmt::SetLineWritable(SearchSet[static_cast<size_t>(i)])) return false;
    return true;
}

// Writes the whole file under a temporary name, then renames it over name: 1 done,
// 0 a database file could not be examined or the disk refused the data (message shown),
// -1 the temporary file could not be created.
int WriteInPlace(const std::string& name) {
    plat::ReplacementFile file;
    if (!file.open(name)) return -1;
    const int written = WriteSetFile(file.file());
    if (written == 1 && file.commit()) return 1;
    file.discard();
    SaveMessage(written == 1 ? " COULD NOT WRITE " + name + "; NOTHING SAVED "
                             : " CANNOT EXAMINE THE DATABASE FILES; NOTHING SAVED ");
    return 0;
}

}  // namespace

int SaveSetFile() {
    ScreenBlock saved = W_SAVE(0, 21, 0, 24, 79);
    if (!QueryWritable()) {
        SaveMessage(QueryHasQuote() ? " A TERM CONTAINS A DOUBLE QUOTE: IT CANNOT BE SAVED "
                                    : " A SEARCH SET CANNOT BE WRITTEN TO A SET FILE ");
        W_RESTOR(0, 21, 0, 24, 79, saved, 1);
        return 0;
    }
    int cursor = 0;
    if (SetName.empty()) {  // nothing saved or loaded yet in this session
        std::string dir = plat::current_dos_dir();
        if (dir.back() != '\\') dir += '\\';
        if (dir.size() > 52 + 1) dir.clear();  // too long to edit: SEARCH.SET in the current directory
        cursor = static_cast<int>(dir.size());
        SetName = dir + "SEARCH.SET";
    } else {
        cursor = static_cast<int>(SetName.size()) - 1;
    }
    int result = 0;
    for (;;) {
        if (F_TSTNAM(0, 21, Attr(Role::EntryField), SetName, "Search Set", cursor, 0,
                     kNameCapacity, DbTextBytes()) != 1)
            break;
        if (RefuseProtectedFile(SetName, 21)) {
            cursor = static_cast<int>(SetName.size()) - 1;
            continue;
        }
        const int r = WriteInPlace(SetName);
        if (r >= 0) {
            result = r;
            break;
        }
        W_CLEAR(0, 21, 0, 24, 79, Attr(Role::Plain));
        ShowCouldNotOpen(0, 21, Attr(Role::Plain), SetName);
        STRK_ANY(0, 22, 4, Attr(Role::Plain));
        cursor = static_cast<int>(SetName.size()) - 1;
    }
    W_RESTOR(0, 21, 0, 24, 79, saved, 1);
    return result;
}

}  // namespace dk

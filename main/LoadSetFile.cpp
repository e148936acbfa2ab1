// File/Load: a search-set file chosen in the file selector, appended to the query when it
// was made for these database files.
#include <string>

#include "colours.h"
#include "dbtext.h"
#include "delvekit.h"
#include "querypanel.h"
#include "main/main.h"
#include "query/setfile.h"
#include "utils/utils.h"

namespace dk {

namespace {

// A file whose sets did not all find room: said on row 0, as a failure of the search is,
// with a key wait; rows 0 and 1 are put back afterwards.
void SayDroppedSets(size_t dropped) {
    const std::string text = " " + std::to_string(dropped) + (dropped == 1 ? " SET" : " SETS") +
                             " OF THE FILE NOT LOADED: A QUERY HOLDS AT MOST 14 ";
    ScreenBlock saved = W_SAVE(0, 0, 0, 1, 79);
    SHOWSTR(0, 0, 39 - static_cast<int>(text.size() / 2), 0xCF, text);
    BEEP();
    STRK_ANY(0, 1, 17, Attr(Role::Prompt));
    W_RESTOR(0, 0, 0, 1, 79, saved, 1);
}

// Why a file is not a valid search-set file, on the status line while message 15 shows.
void SayWhyInvalid(const std::string& problem) {
    if (problem.empty()) return;
    W_CLEAR(0, 21, 0, 21, 79, Attr(Role::Plain));
    ShowDbMessage(0, 21, 1, Attr(Role::Prompt), problem, 78);
}

}  // namespace

int LoadSetFile() {
    std::string mask = "*.SET";
    const std::string previous_name = SetName;
    SetName = "ABCDEFGH.IJK";
    SETVPAGE(1);
    int result = 0;
    if (F_SELECT(1, SetName, mask, "SearchSet File Load", 1, 1, DbTextBytes()) == 0) {
        SetName = previous_name;  // the last saved or loaded name stays the proposal
    } else {
        plat::File file;
        if (!file.open(SetName, "rt")) {
            ShowCouldNotOpen(1, 21, Attr(Role::Plain), SetName);
            STRK_ANY(1, 22, 4, Attr(Role::Plain));
        } else {
            const int before = NumSets;
            SetFileOutcome outcome;
            result = ReadSetFile(file, &outcome);
            if (result == kSetFileLoaded) {
                W_CLEAR(0, 3, 0, 20, 79, Attr(Role::WorkArea));
                ShowMainBox(0);
                for (int i = before; i < NumSets; ++i) ShowSearchSet(0, i, Attr(Role::ListText));
                if (outcome.dropped > 0) {
                    SETVPAGE(0);
                    SayDroppedSets(outcome.dropped);
                }
            } else if (result == kSetFileInvalid) {
                SayWhyInvalid(outcome.problem);
            }
        }
    }
    SETVPAGE(0);
    CUR_TYPE(0, 0);
    return result;
}

}  // namespace dk

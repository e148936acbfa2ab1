#include "colours.h"
#include "dbtext.h"
#include "gets/gets_internal.h"
#include "utils/utils.h"

namespace dk {

// Shown like the numbered messages (centred on row 0, 0xCF, beep, key wait), then row 0
// is put back as it was.
void ShowIndexError(const std::string& text) {
    const std::string msg = DbTextCut(text, 78);
    ScreenBlock saved = L_SAVE(0, 0, 0, 80);
    ShowDbMessage(0, 0, CentredCol(msg), 0xCF, msg, 80);
    BEEP();
    STRK_ANY(0, 1, 17, Attr(Role::Prompt));
    L_RESTOR(0, 0, 0, 80, saved, 1);
}

}  // namespace dk

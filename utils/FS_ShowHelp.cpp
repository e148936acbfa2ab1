/*
 * Draws the selector's help over rows 3 to 24 of its page and then hands over to STRK_ANY. Nothing
 * is put back afterwards, so the caller has to redraw the page, as the selector does.
 */
#include "utils/fselect.h"
#include "utils/utils.h"

namespace dk {

void FS_ShowHelp(int browse_ok) {
    const int page = FS().Page;
    W_CLEAR(page, 4, 2, 23, 78, 7);
    SHOWBOX(page, 3, 0, 24, 79, 7, 1, 1);
    W_CLEAR(page, 4, 2, 23, 78, 7);
    const char* const top[] = {
        "Use arrow keys or mouse to move the highlight to a file or directory name",
        "  or",
        "SPEED SEARCH for a file by typing in the first letters of the file name.",
        "<ENTER>  or <MouseL> to select highlighted file. ",
        "<ESCape> or <MouseR> to exit.",
        "<?> -- Show file or directory Info",
    };
    // These lines fill rows 4 to 9; row 10 is kept for the browse key and stays blank when
    // browsing is off.
    for (int i = 0; i < 6; ++i) SHOWSTR(page, 4 + i, 3, 7, top[i]);
    if (browse_ok) SHOWSTR(page, 10, 3, 7, "<Alt B> -- Browse an ASCII file");
    SHOWLINH(page, 11, 0, 79, 7, 1, 1, 1);
    SHOWSTR(page, 12, 3, 7, "     Edit Options                            EDITING KEYS");
    // The codes 0x18 to 0x1B are arrows in code page 437. A hex escape runs on while hex digits
    // follow, so the ">" behind each one also ends it.
    SHOWSTR(page, 13, 3, 7, "<Alt F> File      Mask      CURSOR:     <\x1B>,<^\x1B>,<HOME>,<\x1A>,<^\x1A>,<END>;");
    SHOWSTR(page, 14, 3, 7, "<Alt D> Directory Mask      INSERTING:  <INS> to toggle insert/overstrike;");
    SHOWSTR(page, 15, 3, 7, "<Alt S> File Size Min       DELETING:   <BackSpace>,<DEL>,<^HOME>,<^END>;");
    SHOWLINH(page, 16, 0, 79, 7, 1, 1, 1);
    // Runs between the two horizontal lines and parts the mask keys from the editing keys.
    SHOWLINV(page, 28, 11, 16, 7, 1, 1, 1);
    SHOWSTR(page, 17, 3, 7, "HIGHLIGHT  <\x1B> -- Move left       <^\x1B> -- Move far left");
    SHOWSTR(page, 18, 3, 7, "CONTROL    <\x1A> -- Move right      <^\x1A> -- Move far right");
    SHOWSTR(page, 19, 3, 7, "           <\x18> -- Move up         <^\x18> -- Move to top");
    SHOWSTR(page, 20, 3, 7, "           <\x19> -- Move down       <^\x19> -- Move to bottom");
    SHOWLINH(page, 21, 0, 79, 7, 1, 1, 1);
    SHOWSTR(page, 22, 3, 7, "PANEL      <PgUp> -- Go to previous panel    <HOME> -- Go to first panel");
    SHOWSTR(page, 23, 3, 7, "CONTROL    <PgDn> -- Go to next panel        <END>  -- Go to last panel");
    STRK_ANY(page, 2, 13, 0x47);
}

}  // namespace dk

/*
 * Draws the term browser's fixed texts on page 0, touching only rows 3 and 21 to 23.
 */
#include "colours.h"
#include "gets/gets.h"
#include "utils/utils.h"

namespace dk {

void ShowGetTermMenu() {
    SHOWSTRH(0, 21, 37, Attr(Role::LegendText), Attr(Role::LegendKey),
             "        SEARCH RELATIONAL OPERATORS        ");
    SHOWSTRH(0, 22, 37, Attr(Role::LegendText), Attr(Role::LegendKey),
             " \x05<Alt> & \x01< for \xF3 \xB3 \x05<TAB>    for RANGE     ");
    // Counts 2 and 6 together highlight the eight cells of <@ENTER>; the literal is split because
    // \x06 would take the E as a hex digit.
    SHOWSTRH(0, 23, 37, Attr(Role::LegendText), Attr(Role::LegendKey),
             " \x05<Alt> & \x01> for \xF2 \xB3 \x02<@\x06" "ENTER> for ADJACENCY ");
    SHOWSTR(0, 3, 36, Attr(Role::Heading), "ENTER SEARCH TERM OR RELATIONAL OPERATOR ");
}

}  // namespace dk

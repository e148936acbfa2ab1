// The colour scheme's two sets, applied to the session's attributes.
#include "colours.h"

namespace dk {

void SetColourScheme(ColourSet set) {
    for (const SchemeColour& c : kColourScheme)
        *kSchemeVariables[static_cast<size_t>(c.number - 1)] =
            set == ColourSet::Monochrome ? c.monochrome : c.standard;
}

}  // namespace dk

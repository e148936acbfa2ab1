// The colour scheme. The session keeps fourteen attributes, Color1 to Color14, in one of
// two sets (standard colour or monochrome); every screen draws in roles, and each role
// takes one of the fourteen. A screen asks Attr(role) for the attribute to draw in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "delvekit.h"

namespace dk {

// The sets of the scheme: the standard colours, or monochrome (the /B command).
enum class ColourSet { Standard, Monochrome };

// One of the scheme's attributes: its number (ColorN) and its value in each set.
struct SchemeColour {
    int number;
    int16_t standard, monochrome;
};
inline constexpr std::array<SchemeColour, 14> kColourScheme{{
    {1, 0x07, 0x07},
    {2, 0x0C, 0x07},
    {3, 0x0F, 0x07},
    {4, 0x17, 0x07},
    {5, 0x1C, 0x70},
    {6, 0x1F, 0x07},
    {7, 0x30, 0x07},
    {8, 0x34, 0x70},
    {9, 0x3F, 0x07},
    {10, 0x47, 0x07},
    {11, 0x4F, 0x70},
    {12, 0x70, 0x70},
    {13, 0x74, 0x70},
    {14, 0x7F, 0x70},
}};
// The session variable that holds attribute number n, from 1.
inline constexpr std::array<int16_t*, 14> kSchemeVariables{
    &Color1, &Color2, &Color3,  &Color4,  &Color5,  &Color6,  &Color7,
    &Color8, &Color9, &Color10, &Color11, &Color12, &Color13, &Color14,
};

// Sets Color1 to Color14 to the values of one set.
void SetColourScheme(ColourSet set);

// What the screens draw, by role.
enum class Role : uint8_t {
    // Black panels: start-up and dialog messages, the output and field-selection strips.
    Plain,
    PlainMarker,
    PlainKey,
    PanelHeading,
    SelectPanel,
    EntryField,
    Notice,
    // Pop-up menus.
    PopupFrame,
    PopupOption,
    PopupHotLetter,
    PopupBar,
    PopupTitle,
    // The main screen: title rows and the main menu on rows 21 to 24.
    Title,
    MenuText,
    MenuHotLetter,
    MenuSelected,
    MenuSelectedHotLetter,
    // Key legends on rows 21 to 24 below the work area.
    LegendText,
    LegendKey,
    LegendArea,
    LegendChoice,
    // Banners: the query editor's legend, the help heading, the browse list's header.
    BannerText,
    BannerKey,
    EditLegend,
    // The work area (rows 3 to 20): frames, lists, headings.
    WorkArea,
    Frame,
    FieldName,
    ListText,
    ListBar,
    ListMarker,
    ListHotLetter,
    HitCount,
    Heading,
    TermHighlight,
    SearchStatus,
    Prompt,
    // The query shown on page 1 (Alt-S), and the key wait of an exchanged screen.
    QueryPage,
    ExchangePrompt,
    // Start-up.
    StartupWarning,
    // The help screens.
    HelpText,
    HelpHighlight,
    HelpMarker,
    HelpError,
    HelpFrame,
};

// Which of the scheme's attributes each role takes (ColorN), with what it colours.
struct RoleColour {
    Role role;
    int colour;
};
inline constexpr std::array kRoleColours{
    RoleColour{Role::Plain, 1},                   // neutral text; the screen cleared at Quit
    RoleColour{Role::PlainMarker, 2},             // field-selection marks and scroll arrows
    RoleColour{Role::PlainKey, 3},                // key names on the field-selection strip
    RoleColour{Role::PanelHeading, 10},           // the field-selection strip's heading
    RoleColour{Role::SelectPanel, 12},            // the field-selection strip cleared
    RoleColour{Role::EntryField, 12},             // text being typed: names, prefixes, terms
    RoleColour{Role::Notice, 13},                 // boxed notices (shown blinking)
    RoleColour{Role::PopupFrame, 1},              // pop-up menu frame
    RoleColour{Role::PopupOption, 1},             // pop-up menu options
    RoleColour{Role::PopupHotLetter, 2},          // their hot letters
    RoleColour{Role::PopupBar, 12},               // the bar on the chosen option
    RoleColour{Role::PopupTitle, 2},              // a pop-up menu's title
    RoleColour{Role::Title, 6},                   // title rows 0 and 1, the main screen's ground
    RoleColour{Role::MenuText, 6},                // main menu labels and the description line
    RoleColour{Role::MenuHotLetter, 5},           // their hot letters
    RoleColour{Role::MenuSelected, 10},           // the selected main menu option
    RoleColour{Role::MenuSelectedHotLetter, 11},  // its hot letter
    RoleColour{Role::LegendText, 4},              // what a key does; the legend rows' ground
    RoleColour{Role::LegendKey, 6},               // key names in a legend
    RoleColour{Role::LegendArea, 6},              // the record display's legend rows cleared
    RoleColour{Role::LegendChoice, 11},           // the browse format in use
    RoleColour{Role::BannerText, 10},             // banner text
    RoleColour{Role::BannerKey, 11},              // key names in a banner
    RoleColour{Role::EditLegend, 11},             // the query editor's legend rows cleared
    RoleColour{Role::WorkArea, 9},                // rows 3 to 20 and text written on them
    RoleColour{Role::Frame, 9},                   // frames, their captions, scroll bars
    RoleColour{Role::FieldName, 9},               // field names in the record display
    RoleColour{Role::ListText, 7},        // list lines: search sets, indexes, terms, records
    RoleColour{Role::ListBar, 12},        // the bar on a list's current line
    RoleColour{Role::ListMarker, 8},      // scroll arrows, tag marks, the relation sign
    RoleColour{Role::ListHotLetter, 8},   // hot letters of the menus in the work area
    RoleColour{Role::HitCount, 7},        // hit counts and record numbers
    RoleColour{Role::Heading, 8},         // dialog headings over the work area
    RoleColour{Role::TermHighlight, 11},  // the query's terms in a full record
    RoleColour{Role::SearchStatus, 8},    // a search's progress (shown blinking)
    RoleColour{Role::Prompt, 11},         // key waits after a message; search failures
    RoleColour{Role::QueryPage, 4},       // the query display page
    RoleColour{Role::ExchangePrompt, 2},  // the key wait of an exchanged screen
    RoleColour{Role::StartupWarning, 4},  // the indexes dropped at start-up
    RoleColour{Role::HelpText, 12},       // help text and its ground
    RoleColour{Role::HelpHighlight, 13},  // highlighted help text
    RoleColour{Role::HelpMarker, 13},     // help scroll arrows
    RoleColour{Role::HelpError, 13},      // why a help topic cannot be shown
    RoleColour{Role::HelpFrame, 14},      // the help frame and scroll bar
};

constexpr bool RolesInOrder() {
    for (size_t i = 0; i < kRoleColours.size(); ++i)
        if (static_cast<size_t>(kRoleColours[i].role) != i || kRoleColours[i].colour < 1 ||
            kRoleColours[i].colour > static_cast<int>(kSchemeVariables.size()))
            return false;
    return static_cast<size_t>(Role::HelpFrame) + 1 == kRoleColours.size();
}
static_assert(RolesInOrder(), "one entry per role, in the order of Role");

// The attribute a role is drawn in, in the scheme as it stands.
inline int16_t Attr(Role role) {
    return *kSchemeVariables[static_cast<size_t>(kRoleColours[static_cast<size_t>(role)].colour -
                                                 1)];
}

// The colours of the pop-up menus; title in Role::PopupTitle unless told.
inline MenuColours PopupColours(Role title = Role::PopupTitle) {
    return {Attr(Role::PopupFrame), Attr(Role::PopupOption), Attr(Role::PopupHotLetter),
            Attr(Role::PopupBar), Attr(title)};
}

}  // namespace dk

// The colour scheme: both sets as the session variables hold them, and roles that follow
// the set in force.
#include <gtest/gtest.h>

#include <array>

#include "colours.h"
#include "harness.h"

using namespace dk;

// SetColourScheme loads Color1 to Color14 with one of two sets, and Attr reads those variables at
// the time of the call, so a role's colour changes with the set or with a direct write. In the
// monochrome set the table holds just two values, 0x07 and 0x70. The variables are shared session
// state, so both tests end on the standard set.
TEST(Colours, BothSetsTable) {
    struct Case {
        int number;
        int16_t standard, monochrome;
    };
    constexpr Case cases[] = {
        {1, 0x07, 0x07},  {2, 0x0C, 0x07},  {3, 0x0F, 0x07},  {4, 0x17, 0x07},  {5, 0x1C, 0x70},
        {6, 0x1F, 0x07},  {7, 0x30, 0x07},  {8, 0x34, 0x70},  {9, 0x3F, 0x07},  {10, 0x47, 0x07},
        {11, 0x4F, 0x70}, {12, 0x70, 0x70}, {13, 0x74, 0x70}, {14, 0x7F, 0x70},
    };
    // Entry n - 1 points at variable n, hence the number - 1 below.
    const std::array<const int16_t*, 14> vars{&Color1,  &Color2,  &Color3,  &Color4, &Color5,
                                              &Color6,  &Color7,  &Color8,  &Color9, &Color10,
                                              &Color11, &Color12, &Color13, &Color14};
    SetColourScheme(ColourSet::Monochrome);
    for (const Case& c : cases) EXPECT_EQ(*vars[c.number - 1], c.monochrome) << "Color" << c.number;
    SetColourScheme(ColourSet::Standard);
    for (const Case& c : cases) EXPECT_EQ(*vars[c.number - 1], c.standard) << "Color" << c.number;
}

TEST(Colours, RolesFollowTheSetInForce) {
    SetColourScheme(ColourSet::Standard);
    EXPECT_EQ(Attr(Role::ListBar), 0x70);
    EXPECT_EQ(Attr(Role::MenuHotLetter), 0x1C);
    EXPECT_EQ(Attr(Role::Frame), 0x3F);
    SetColourScheme(ColourSet::Monochrome);
    EXPECT_EQ(Attr(Role::MenuHotLetter), 0x70);
    EXPECT_EQ(Attr(Role::Frame), 0x07);
    EXPECT_EQ(PopupColours().bar, 0x70);
    Color9 = 0x12;  // a role reads the session variable as it stands
    EXPECT_EQ(Attr(Role::WorkArea), 0x12);
    // Puts Color9 back from 0x12 to 0x3F for whatever runs next.
    SetColourScheme(ColourSet::Standard);
}

/*
 * Checks that Utf8CutBefore moves a byte offset back to the start of the character it falls in,
 * keeps offsets already on a boundary and limits those past the end to the length.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/utf8text.h"

namespace {

TEST(Utf8Text, CutBeforeNeverSplitsACharacter) {
    const std::string mixed = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // a é 日 😀: bytes 0, 1-2, 3-5, 6-9
    struct Case {
        size_t at, want;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {8, 6}, {9, 6}, {10, 10}, {99, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(dk::fmt::Utf8CutBefore(mixed, c.at), c.want) << "at " << c.at;
    EXPECT_EQ(dk::fmt::Utf8CutBefore("\x80\x80\x80", 2), 0u);  // continuation bytes only
    EXPECT_EQ(dk::fmt::Utf8CutBefore("", 5), 0u);
}

}  // namespace

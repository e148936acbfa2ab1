/*
 * Checks the conversion between code page 437 bytes and Unicode in both directions, and the glyphs
 * drawn for the bytes. The round trip covers all 256 bytes, and a table of known pairs catches a
 * mapping that is reversible but wrong. Further tests cover characters without a byte and the
 * width of the glyphs in terminal cells.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

namespace {

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t u = plat::cp437_to_unicode(static_cast<uint8_t>(b));
        // Two bytes sharing a character would leave the reverse conversion ambiguous, so a
        // repeated insert fails.
        EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " shares its character";
        const auto back = plat::unicode_to_cp437(u);
        ASSERT_TRUE(back.has_value()) << "byte " << b;
        EXPECT_EQ(*back, b);
    }
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        uint8_t byte;
        char32_t ch;
    };
    const Case cases[] = {
        {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'}, {0x10, U'►'}, {0x11, U'◄'},
        {0x12, U'↕'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x1E, U'▲'},
        {0x1F, U'▼'}, {0x20, U' '},  {0x41, U'A'},  {0x7E, U'~'},  {0x7F, U'⌂'},  {0x80, U'Ç'},
        {0x82, U'é'}, {0x9E, U'₧'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xBA, U'║'}, {0xC4, U'─'},
        {0xC9, U'╔'}, {0xCD, U'═'}, {0xD5, U'╒'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'},
        {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::cp437_to_unicode(c.byte), c.ch) << "byte " << int(c.byte);
        EXPECT_EQ(plat::unicode_to_cp437(c.ch), c.byte) << "byte " << int(c.byte);
    }
}

TEST(Cp437, ByteZeroIsDrawnBlankAndOtherBytesAsTheirCharacter) {
    // Byte 0 cannot convert to a blank, since 0x20 already does and the round trip would break;
    // the drawing function makes that substitution instead.
    EXPECT_EQ(plat::cp437_glyph(0), U' ');
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(plat::cp437_glyph(static_cast<uint8_t>(b)), plat::cp437_to_unicode(static_cast<uint8_t>(b)));
}

// The last value, 0x110000, is one past the highest Unicode code point.
TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
    for (char32_t ch : {U'€', U'ő', U'☃', U'\u2028', U'\U0001F600', char32_t{0x110000}})
        EXPECT_FALSE(plat::unicode_to_cp437(ch).has_value()) << std::hex << uint32_t(ch);
}

// Every glyph must take exactly one terminal cell, or the screen's columns drift.
TEST(Cp437, EveryGlyphIsOneCellWide) {
    // The name is copied because a later setlocale call may overwrite the string returned.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    // wcwidth depends on LC_CTYPE, so the locale must be set before this loop.
    for (int b = 0; b < 256; ++b) {
        const char32_t g = plat::cp437_glyph(static_cast<uint8_t>(b));
        EXPECT_EQ(::wcwidth(static_cast<wchar_t>(g)), 1) << "byte " << b;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace

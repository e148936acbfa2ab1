// Code page 437, the character set of the screen and of database text, and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plat {

// The Unicode character of a code page 437 byte. Bytes 1-31 and 127 are the PC's glyphs
// (smileys, card suits, arrows, house), not control characters; byte 0 is U+0000.
char32_t cp437_to_unicode(uint8_t byte);

// The character drawn on screen for a byte: as cp437_to_unicode, but byte 0 is a blank.
char32_t cp437_glyph(uint8_t byte);

// The code page 437 byte of a Unicode character, if the code page has it.
std::optional<uint8_t> unicode_to_cp437(char32_t ch);

// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, char32_t ch);

}  // namespace plat

// UTF-8 text -> code page 437, for every text that becomes database or typed bytes (the
// builder's input, the help source, a query typed on a command line).
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Text: record and configuration text, never producing bytes below 0x20 for characters
// outside ASCII; Help: also the glyph bytes 0x08-0x1F but not 1-7, CR or LF.
enum class Cp437Use { Text, Help };

// Characters the code page lacks become their nearest form (transliteration: \u0169 -> u,
// curly quotes -> straight ones) or, where nothing fits, "?"; each of those is counted in
// *replaced and appended to *lost (invalid UTF-8 as U+FFFD).
std::string utf8_to_cp437(std::string_view text, int* replaced = nullptr,
                          Cp437Use use = Cp437Use::Text, std::u32string* lost = nullptr);
// The same, appended to out; each character that became "?" is appended to *lost. When
// changed is given, each character written as a stand-in of another (\u00F8 -> o) is
// appended to it.
void append_cp437(std::string& out, std::string_view text, std::u32string* lost, Cp437Use use = Cp437Use::Text,
                  std::u32string* changed = nullptr);
// Whether a character is in code page 437 exactly as record text holds it (not a stand-in).
bool has_cp437_form(char32_t cp);
// Appends the code page 437 form of one character; false (out unchanged) when it has none
// allowed for the use.
bool append_cp437_char(std::string& out, char32_t cp, Cp437Use use);

}  // namespace plat

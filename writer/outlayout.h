// The record output layout: how one record's fields become text in an output file.
//
//   NAME (12 characters) TEXT CR LF          short text as it stands
//   NAME                 LINE CR LF + 12 blanks LINE ... CR LF   long text wrapped at 60
//   CR LF                                    after the record's fields
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/unicode_text.h"

namespace dk {

inline constexpr int kOutputWidth = 60;
inline constexpr int kOutputNameWidth = 12;
inline constexpr std::string_view kOutputContinuation = "\r\n            ";
inline constexpr std::string_view kOutputLineEnd = "\r\n";

// Appends one field: the first 12 characters of its name (blank-padded), its text laid out
// (pre-formatted parts, or wrapped at 60 when longer), and CR LF. Code page 437 text is
// written byte for byte. UTF-8 text and names are laid out by display cells instead of
// bytes (a double-width character counts two; a line is never cut inside a character,
// combining marks stay with theirs), a byte that is not UTF-8 is written as U+FFFD, and a
// paragraph mark (0xFF) ends a line.
void AppendOutputField(std::string& out, std::string_view name, std::span<const uint8_t> text,
                       plat::TextForm form = plat::TextForm::Cp437);

}  // namespace dk

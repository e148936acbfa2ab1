// UTF-8 as a database's text holds it: reading a well-formed sequence, finding the first
// byte that is not, and making any bytes well formed. A UTF-8 database's records and terms
// are read through here, so that a damaged byte is noticed and never read past.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dk::fmt {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The length of the well-formed UTF-8 sequence that s begins with (its character in ch),
// or 0 when s is empty or begins with a byte that starts none: a stray continuation byte,
// a truncated, overlong or surrogate sequence, a byte 0xF8 and above, a value past U+10FFFF.
size_t Utf8Sequence(std::string_view s, char32_t& ch);

// The offset of the first byte of s that is not part of well-formed UTF-8, or npos.
size_t FirstInvalidUtf8(std::string_view s);

// Appends s with each byte that is not part of well-formed UTF-8 as U+FFFD; returns how
// many bytes were replaced.
size_t AppendWellFormedUtf8(std::string& out, std::string_view s);

// The largest offset at most at (and at most s's size) that no continuation byte stands
// at: where s can be cut without splitting a character. 0 when every byte before is one.
size_t Utf8CutBefore(std::string_view s, size_t at);

}  // namespace dk::fmt

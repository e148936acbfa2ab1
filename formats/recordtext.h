// Records as lines of text for pipelines: tab-separated values under a header of field
// names, or one JSON object per record, always UTF-8. Code page 437 text is converted; the
// text of a UTF-8 database comes out as stored, a byte that is not UTF-8 as U+FFFD and a
// paragraph mark (0xFF) as a line break. A zero byte inside a field (a pre-formatted line
// end) and CR LF, CR or LF are line breaks, a zero byte at a field's end is dropped. Field
// names are code page 437 in every database.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unicode_text.h"

namespace dk::fmt {

// UTF-8 of code page 437 bytes: bytes 1-31 and 127 as the PC's glyphs (smileys, arrows...),
// byte 0 as U+0000.
std::string Cp437ToUtf8(std::string_view bytes);

// A text of the configuration file (the title, a field or index name) in UTF-8: code page
// 437 converted, or a UTF-8 database's text as it is, a byte that is not UTF-8 as U+FFFD.
std::string ConfigTextUtf8(std::string_view text, plat::TextForm form);

// The header line of the TSV form: the field names (blanks at their ends removed).
void AppendTsvHeader(std::string& out, const std::vector<std::string>& field_names,
                     plat::TextForm form = plat::TextForm::Cp437);
// One record in the TSV form: a column per field of field_names in table order, empty
// where the record lacks the field; tab, line break and backslash in the text as \t, \n
// and \\. A field that occurs more than once has its texts joined by a line break.
void AppendTsvRecord(std::string& out, std::span<const uint8_t> record, const std::vector<std::string>& field_names,
                     plat::TextForm form = plat::TextForm::Cp437);
// One record in the JSON form: {"NAME": "text", ...} with the fields the record holds,
// in table order, and a line feed.
void AppendJsonRecord(std::string& out, std::span<const uint8_t> record, const std::vector<std::string>& field_names,
                      plat::TextForm form = plat::TextForm::Cp437);

}  // namespace dk::fmt

// Checks a database definition against the limits of the database formats.
#include <set>

#include "dkbuild.h"
#include "formats/config.h"
#include "internal.h"

namespace dkbuild {
namespace {

// A name or text that the configuration file holds as a text item ending in "~".
std::string check_text_item(const std::string& what, const std::string& text, size_t max_len) {
    // The result is the message for the first rule broken, or an empty string when the text
    // passes; the other checks here answer in the same way.
    if (text.empty()) return what + " is empty";
    // The length is counted in bytes. The title and the names arrive converted to code page 437,
    // where each character takes one byte, so for them the limit is one of characters.
    if (text.size() > max_len)
        return what + " \"" + text + "\" is " + std::to_string(text.size()) + " characters long; the limit is " +
               std::to_string(max_len);
    if (text.find('~') != std::string::npos) return what + " \"" + text + "\" contains \"~\", which ends text in the configuration file";
    for (unsigned char c : text)
        if (c < 0x20) return what + " \"" + text + "\" contains a control character";
    return "";
}

// The full name stands at the end of a field line of the configuration file.
constexpr size_t kMaxFullName = 200;

// The text check comes first and refuses an empty name, which is what allows name[0] to be read
// below.
std::string check_name(const std::string& what, const std::string& name) {
    if (std::string e = check_text_item(what, name, 14); !e.empty()) return e;
    if (name[0] == ' ') return what + " \"" + name + "\" begins with a blank";
    return "";
}

}  // namespace

// Stops at the first broken rule and returns its message; an empty string means that the
// definition passed. The fields are checked before the indexes, browse formats and year table
// because those refer to fields by number.
std::string validate_definition(const DbDefinition& def) {
    using detail::upper;
    if (std::string e = check_text_item("the title", utf8_to_cp437(def.title), 79); !e.empty()) return e;
    if (def.base.empty() || def.base.size() > 8 ||
        def.base.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos)
        return "the base name \"" + def.base + "\" must be 1 to 8 letters, digits, \"_\" or \"-\"";
    if (def.fields.empty()) return "the database has no fields";
    if (def.fields.size() > 512) return "the database has " + std::to_string(def.fields.size()) + " fields; the limit is 512";
    std::set<std::string> names;
    for (const FieldDef& f : def.fields) {
        if (std::string e = check_name("the field name", utf8_to_cp437(f.name)); !e.empty()) return e;
        // The set holds names in capitals, so "Title" and "TITLE" count as the same name, while
        // the message shows the name as it was given.
        if (!names.insert(upper(f.name)).second) return "the field name \"" + f.name + "\" is used twice";
        if (!f.full_name.empty())
            if (std::string e = check_text_item("the full name of field \"" + f.name + "\"", f.full_name, kMaxFullName); !e.empty()) return e;
        if (f.length < 0 || f.length > 32767) return "the length of field \"" + f.name + "\" must be 0 to 32767";
        // This leaves the characters 0x21 to 0x7E without "~"; a blank is refused too.
        if (static_cast<unsigned char>(f.type) <= 0x20 || f.type == '~' || static_cast<unsigned char>(f.type) >= 0x7F)
            return "the type of field \"" + f.name + "\" must be one visible character";
    }
    if (def.indexes.empty()) return "the database has no indexes; the program needs at least one";
    if (def.indexes.size() > 512) return "the database has " + std::to_string(def.indexes.size()) + " indexes; the limit is 512";
    // Index source fields, data fields and the year table count fields from 0, but browse formats
    // count from 1. With three fields an index may name 0 to 2 and a browse format 1 to 3. The
    // count is signed so that negative field numbers compare correctly.
    const int nf = static_cast<int>(def.fields.size());
    for (const IndexDef& ix : def.indexes) {
        if (std::string e = check_name("the index name", utf8_to_cp437(ix.name)); !e.empty()) return e;
        if (static_cast<unsigned char>(ix.type) <= 0x20 || ix.type == '~' || static_cast<unsigned char>(ix.type) >= 0x7F)
            return "the type of index \"" + ix.name + "\" must be one visible character";
        if (ix.fields.empty()) return "index \"" + ix.name + "\" has no source fields";
        // The program takes an index named year_table... for the year table's index.
        if (!def.year_table && upper(ix.name.substr(0, 10)) == "YEAR_TABLE")
            return "the index name \"" + ix.name + "\" is kept for the year table's index, and the database has no year table";
        for (int f : ix.fields)
            if (f < 0 || f >= nf) return "index \"" + ix.name + "\" names field number " + std::to_string(f) + ", which does not exist";
        if (ix.type == '1' && ix.mode != TermMode::Number && ix.mode != TermMode::Years)
            return "index \"" + ix.name + "\" is numeric (type 1) and must make its terms as numbers or years";
        // -1 and -2 pass without naming a field; from 0 upwards the number must be that of an
        // existing field. With three fields the accepted range is -2 to 2.
        if (ix.data_field < -2 || ix.data_field >= nf)
            return "index \"" + ix.name + "\" names data field " + std::to_string(ix.data_field) + ", which does not exist";
    }
    if (def.formats.size() > 5) return "the database has " + std::to_string(def.formats.size()) + " browse formats; the limit is 5";
    for (size_t k = 0; k < def.formats.size(); ++k) {
        const FormatDef& fm = def.formats[k];
        // The limit applies to the converted heading, not to its UTF-8 bytes. Unlike the title, a
        // heading may be empty.
        const std::string heading = utf8_to_cp437(fm.heading);
        if (heading.size() > 82)
            return "the heading of browse format " + std::to_string(k + 1) + " is " + std::to_string(heading.size()) +
                   " characters long; the limit is 82";
        if (heading.find('~') != std::string::npos) return "the heading of browse format " + std::to_string(k + 1) + " contains \"~\"";
        for (unsigned char c : heading)
            if (c < 0x20) return "the heading of browse format " + std::to_string(k + 1) + " contains a control character";
        if (fm.triples.empty()) return "browse format " + std::to_string(k + 1) + " shows no field";
        if (fm.triples.size() > 10)
            return "browse format " + std::to_string(k + 1) + " has " + std::to_string(fm.triples.size()) + " fields; the limit is 10";
        for (const auto& t : fm.triples) {
            // A triple holds the field number, the column and the width, in that order.
            if (t[0] < 1 || t[0] > nf)
                return "browse format " + std::to_string(k + 1) + " names field number " + std::to_string(t[0]) +
                       " (counted from 1), which does not exist";
            if (t[1] < 0 || t[1] > 77 || t[2] < 1 || t[2] > 78)
                return "browse format " + std::to_string(k + 1) + ": a field's column must be 0 to 77 and its width 1 to 78";
        }
    }
    if (def.year_table && (def.year_table->field < 0 || def.year_table->field >= nf))
        return "the year table names field number " + std::to_string(def.year_table->field) + ", which does not exist";
    // A size of 0 skips the range check. The upper limit follows from the message: two blocks of
    // 1022 entries make 2044, which fits into 2045, while two of 1023 would make 2046.
    if (def.block_size != 0 && (def.block_size < 13 || def.block_size > 1022))
        return "the block size " + std::to_string(def.block_size) + " must be 13 to 1022 (two blocks of 32-byte entries must fit 2045 entries)";
    for (const auto& c : def.commands) {
        // The shape of the word is tested before the parser sees it, so an empty command or one
        // with blanks gets this message and not the parser's.
        if (c.empty() || c.find_first_of(" \t\r\n") != std::string::npos || c.size() > 79)
            return "the configuration command \"" + c + "\" must be one word of at most 79 characters";
        if (std::string e = detail::check_command(c); !e.empty()) return "the configuration command \"" + c + "\" is not accepted: " + e;
        // The command is known to parse by now; it is parsed again to get the value that
        // IsDatabaseCommand() needs.
        if (const auto cmd = dk::fmt::ParseCommand(c); cmd && dk::fmt::IsDatabaseCommand(*cmd))
            return "the configuration command \"" + c + "\" marks the text form, which the build writes itself (Encoding:, Accents:)";
    }
    // Fewer help texts than fields are accepted, but a surplus text would have no field to belong
    // to.
    if (def.help_fields.size() > def.fields.size()) return "there are more field help texts than fields";
    return "";
}

}  // namespace dkbuild

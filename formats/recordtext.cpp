// Records as TSV and JSON lines.
#include "formats/recordtext.h"

#include <cstdio>

#include "formats/record.h"
#include "formats/utf8text.h"
#include "platform/cp437.h"

namespace dk::fmt {

namespace {

// A field name as a key: without its padding, in UTF-8.
std::string KeyName(const std::string& name, plat::TextForm form) {
    // Trailing spaces go before the conversion, while they are still single bytes. A name of
    // nothing but spaces becomes an empty key.
    size_t end = name.size();
    while (end > 0 && name[end - 1] == ' ') --end;
    return ConfigTextUtf8(std::string_view(name).substr(0, end), form);
}

// This byte cannot occur in well-formed UTF-8, so treating it as a break there splits no
// character.
constexpr uint8_t kParagraphMark = 0xFF;

// A line break of the field's bytes at i (zero byte, CR LF, CR, LF, the paragraph mark):
// the bytes it takes, 0 when there is none. The paragraph mark is a break in both text
// forms, as the record display shows it.
size_t LineBreakAt(std::span<const uint8_t> data, size_t i) {
    const uint8_t b = data[i];
    if (b == 0 || b == '\n' || b == kParagraphMark) return 1;
    // CR LF counts as one break of two bytes, so it does not produce an empty line. A CR in the
    // last position is tested against the size before the next byte is read.
    if (b == '\r') return i + 1 < data.size() && data[i + 1] == '\n' ? 2 : 1;
    return 0;
}

// A field's text as UTF-8 with '\n' for its line breaks.
std::string FieldText(std::span<const uint8_t> data, plat::TextForm form) {
    while (!data.empty() && data.back() == 0) data = data.first(data.size() - 1);
    // Zeros at the end were dropped above as padding; those left inside the text become line
    // breaks. The bytes 41 0D 0A 42 00 00 thus give "A", one '\n' and "B".
    std::string out;
    out.reserve(data.size());
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    for (size_t i = 0; i < data.size();) {
        const uint8_t b = data[i];
        if (const size_t n = LineBreakAt(data, i)) {
            out += '\n';
            i += n;
        } else if (b == '\t' || (b >= 0x20 && b < 0x7F)) {
            out += static_cast<char>(b);
            ++i;
        } else if (form == plat::TextForm::Cp437) {
            plat::append_utf8(out, plat::cp437_to_unicode(b));
            ++i;
        } else if (b < 0x80) {  // a control character, kept (JSON escapes it)
            out += static_cast<char>(b);
            ++i;
        } else {
            // Well-formed sequences are copied unchanged. A byte that starts none is replaced and
            // skipped alone, so that decoding can pick up again at the very next byte.
            char32_t ch = 0;
            const size_t len = Utf8Sequence(text.substr(i), ch);
            if (len == 0) {
                plat::append_utf8(out, kReplacementCharacter);
                ++i;
            } else {
                out.append(text.substr(i, len));
                i += len;
            }
        }
    }
    return out;
}

// The texts of the record's fields, by field number (repeats joined by a line break).
std::vector<std::string> FieldTexts(std::span<const uint8_t> record, size_t num_fields, std::vector<bool>& present,
                                    plat::TextForm form) {
    // Indexing by field number below stays in range because DecodeRecord leaves out numbers from
    // num_fields up. A damaged record still contributes its sound fields.
    std::vector<std::string> texts(num_fields);
    present.assign(num_fields, false);
    const RecordLayout layout = DecodeRecord(record, num_fields);
    for (const RecordField& f : layout.fields) {
        std::string& t = texts[f.number];
        // Testing the flag instead of the text keeps the break even when the first occurrence was
        // empty.
        if (present[f.number]) t += '\n';
        t += FieldText(record.subspan(f.offset, f.length), form);
        present[f.number] = true;
    }
    return texts;
}

// Escaping tab and newline keeps a record on one line with its columns intact. The backslash is
// doubled so that a literal backslash followed by n can be told from an escaped line break.
void AppendTsvCell(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the < 0x20 test
        // below. As unsigned values they are copied through, so the text must already be UTF-8.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        // Printable ASCII and zero keep their own code points; the rest goes through the code page
        // table. Unlike FieldText, this turns no byte into a line break.
        plat::append_utf8(out, b >= 0x20 && b < 0x7F ? char32_t{b} : b == 0 ? char32_t{0} : plat::cp437_to_unicode(b));
    }
    return out;
}

std::string ConfigTextUtf8(std::string_view text, plat::TextForm form) {
    if (form == plat::TextForm::Cp437) return Cp437ToUtf8(text);
    std::string out;
    AppendWellFormedUtf8(out, text);
    return out;
}

void AppendTsvHeader(std::string& out, const std::vector<std::string>& field_names, plat::TextForm form) {
    for (size_t i = 0; i < field_names.size(); ++i) {
        if (i > 0) out += '\t';
        AppendTsvCell(out, KeyName(field_names[i], form));
    }
    out += '\n';
}

void AppendTsvRecord(std::string& out, std::span<const uint8_t> record, const std::vector<std::string>& field_names,
                     plat::TextForm form) {
    std::vector<bool> present;
    const auto texts = FieldTexts(record, field_names.size(), present, form);
    for (size_t i = 0; i < texts.size(); ++i) {
        // A field the record lacks still gets its empty cell, which keeps the columns in step with
        // AppendTsvHeader.
        if (i > 0) out += '\t';
        AppendTsvCell(out, texts[i]);
    }
    out += '\n';
}

void AppendJsonRecord(std::string& out, std::span<const uint8_t> record, const std::vector<std::string>& field_names,
                      plat::TextForm form) {
    std::vector<bool> present;
    const auto texts = FieldTexts(record, field_names.size(), present, form);
    out += '{';
    // The index cannot decide the separator, since leading fields may be absent: with fields 1 and
    // 3 present, the comma belongs before field 3 alone.
    bool first = true;
    for (size_t i = 0; i < texts.size(); ++i) {
        // An absent field is left out, while one that is present but empty is written as "", a
        // difference the TSV form does not show.
        if (!present[i]) continue;
        if (!first) out += ", ";
        first = false;
        AppendJsonString(out, KeyName(field_names[i], form));
        out += ": ";
        AppendJsonString(out, texts[i]);
    }
    out += "}\n";
}

}  // namespace dk::fmt

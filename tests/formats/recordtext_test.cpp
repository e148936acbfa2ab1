// Records as TSV and JSON lines: escapes, code page 437 as UTF-8, line breaks, repeats.
#include <gtest/gtest.h>

#include "formats/record.h"
#include "formats/recordtext.h"

namespace {

// Runs records through both text writers and compares the exact output. Each case is encoded with
// EncodeRecord first, so AppendTsvRecord and AppendJsonRecord get real record bytes plus the list
// of field names. The header line and a record too short to decode are checked after the table.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The names are padded with blanks, yet the header and the JSON keys are expected without them. A
// name's index is its field number.
const std::vector<std::string> kNames{"ID            ", "Text          ", "Note          "};

TEST(RecordText, TsvAndJsonOfOneRecord) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, std::string>> fields;
        const char* tsv;
        const char* json;
    };
    // TSV keeps a column for an absent field, so three names always give two tabs, while JSON
    // leaves the field out. A quote is escaped in JSON only. In the line break case CR LF counts
    // as one break, an inner NUL is a break too, and the final NUL adds nothing.
    const Case cases[] = {
        {"plain", {{0, "R1"}, {1, "hello"}}, "R1\thello\t\n", "{\"ID\": \"R1\", \"Text\": \"hello\"}\n"},
        {"code page 437", {{1, "caf\x82 \x01 \xdb \x7f"}}, "\tcaf\xc3\xa9 \xe2\x98\xba \xe2\x96\x88 \xe2\x8c\x82\t\n",
         "{\"Text\": \"caf\xc3\xa9 \xe2\x98\xba \xe2\x96\x88 \xe2\x8c\x82\"}\n"},
        {"escapes", {{1, "a\tb\\c\"d"}}, "\ta\\tb\\\\c\"d\t\n", "{\"Text\": \"a\\tb\\\\c\\\"d\"}\n"},
        {"line breaks", {{1, std::string("one\r\ntwo\nthree\0four\0", 20)}}, "\tone\\ntwo\\nthree\\nfour\t\n",
         "{\"Text\": \"one\\ntwo\\nthree\\nfour\"}\n"},
        {"a repeated field", {{2, "x"}, {2, "y"}}, "\t\tx\\ny\n", "{\"Note\": \"x\\ny\"}\n"},
        {"a field the database lacks", {{0, "R2"}, {7, "?"}}, "R2\t\t\n", "{\"ID\": \"R2\"}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = Bytes(dk::fmt::EncodeRecord(c.fields));
        std::string tsv, json;
        dk::fmt::AppendTsvRecord(tsv, record, kNames);
        dk::fmt::AppendJsonRecord(json, record, kNames);
        EXPECT_EQ(tsv, c.tsv);
        EXPECT_EQ(json, c.json);
    }
    std::string head;
    dk::fmt::AppendTsvHeader(head, kNames);
    EXPECT_EQ(head, "ID\tText\tNote\n");
    std::string damaged;
    dk::fmt::AppendJsonRecord(damaged, Bytes("\x05"), kNames);  // too short: no fields
    EXPECT_EQ(damaged, "{}\n");
}

}  // namespace

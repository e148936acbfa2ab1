// Records as TSV and JSON lines: escapes, code page 437 as UTF-8, line breaks, repeats.
#include <gtest/gtest.h>

#include "formats/record.h"
#include "formats/recordtext.h"

namespace {

// Built from iterators, so zero bytes inside an encoded record are kept.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A field's number is its index here. The blanks that pad the names do not reach the output: the
// JSON key is plain ID.
const std::vector<std::string> kNames{"ID            ", "Text          ", "Note          "};

TEST(RecordText, TsvAndJsonOfOneRecord) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, std::string>> fields;
        const char* tsv;
        const char* json;
    };
    // TSV keeps an empty column for a field the record lacks, so field 1 alone gives a tab before
    // and after its text, while JSON leaves the key out. The line break case passes a length of 20
    // because the text holds zero bytes: the zero between two words becomes a line break and the
    // one at the end becomes nothing.
    const Case cases[] = {
        {"plain", {{0, "R1"}, {1, "hello"}}, "R1\thello\t\n", "{\"ID\": \"R1\", \"Text\": \"hello\"}\n"},
        {"code page 437", {{1, "caf\x82 \x01 \xdb \x7f"}}, "\tcaf\xc3\xa9 \xe2\x98\xba \xe2\x96\x88 \xe2\x8c\x82\t\n",
         "{\"Text\": \"caf\xc3\xa9 \xe2\x98\xba \xe2\x96\x88 \xe2\x8c\x82\"}\n"},
        {"escapes", {{1, "a\tb\\c\"d"}}, "\ta\\tb\\\\c\"d\t\n", "{\"Text\": \"a\\tb\\\\c\\\"d\"}\n"},
        {"line breaks", {{1, std::string("one\r\ntwo\nthree\0four\0", 20)}}, "\tone\\ntwo\\nthree\\nfour\t\n",
         "{\"Text\": \"one\\ntwo\\nthree\\nfour\"}\n"},
        {"a paragraph mark", {{1, "one\xFFtwo"}}, "\tone\\ntwo\t\n", "{\"Text\": \"one\\ntwo\"}\n"},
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
    // A record that cannot be read still gives a complete, empty object on its own line.
    std::string damaged;
    dk::fmt::AppendJsonRecord(damaged, Bytes("\x05"), kNames);  // too short: no fields
    EXPECT_EQ(damaged, "{}\n");
}

// A UTF-8 database's text comes out as stored; what is not UTF-8 becomes U+FFFD, a
// paragraph mark a line break.
TEST(RecordText, Utf8TextAsStored) {
    struct Case {
        const char* name;
        std::string text;
        std::string json;
    };
    // The literal is split after \xB3 because a hex escape takes in the hex digits that follow it,
    // and d is one.
    const std::string scripts = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xD0\x9C\xD0\xBE "
                                "\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80";  // Łódź Αθήνα Мо 東京 and an emoji
    const std::string fffd = "\xEF\xBF\xBD";
    // Each bad byte gives its own U+FFFD: E6 9D lacks its third byte and gives two, and C0 AF with
    // ED A0 80 gives five.
    const Case cases[] = {
        {"scripts", scripts, "{\"Text\": \"" + scripts + "\"}\n"},
        {"paragraph mark", "one\xFFtwo", "{\"Text\": \"one\\ntwo\"}\n"},
        {"stray and truncated bytes", "a\x82" "b\xE6\x9D", "{\"Text\": \"a" + fffd + "b" + fffd + fffd + "\"}\n"},
        {"overlong and surrogate", "\xC0\xAF\xED\xA0\x80", "{\"Text\": \"" + fffd + fffd + fffd + fffd + fffd + "\"}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = Bytes(dk::fmt::EncodeRecord({{1, c.text}}));
        std::string json;
        dk::fmt::AppendJsonRecord(json, record, kNames, plat::TextForm::Utf8);
        EXPECT_EQ(json, c.json);
    }
    std::string tsv;
    // FF never occurs in valid UTF-8, so the mark can be told from the letters on both sides.
    dk::fmt::AppendTsvRecord(tsv, Bytes(dk::fmt::EncodeRecord({{0, "\xCE\xB1\xFF\xCE\xB2"}})), kNames, plat::TextForm::Utf8);
    EXPECT_EQ(tsv, "\xCE\xB1\\n\xCE\xB2\t\t\n");
}

}  // namespace

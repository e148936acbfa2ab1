// Help compiler: markup to count bytes, code page 437, limits, and the topic table.
#include <gtest/gtest.h>

#include "dkbuild.h"

using namespace dkbuild;

TEST(Help, MarkupBecomesCountBytes) {
    struct Case {
        const char* source;
        std::string bytes;
    };
    // A highlighted run is preceded by a byte holding its length, at most 7, so ten digits become
    // a run of 7 and one of 3. A backslash escapes braces and itself and is otherwise kept. A tab
    // fills up to column 8, so after one letter it gives seven spaces. Blank lines at the end are
    // dropped, those between lines stay.
    const Case cases[] = {
        {"plain", "plain\r\n"},
        {"a {key} b", "a \x03key b\r\n"},
        {"{0123456789}", std::string("\x07" "0123456\x03" "789") + "\r\n"},
        {"\\{not\\} \\\\ \\x", "{not} \\ \\x\r\n"},
        {"{}empty", "empty\r\n"},
        {"\xE2\x86\x91 \xE2\x86\x93 \xE2\x94\x82 \xE2\x86\x92 \xE2\x86\x90", "\x18 \x19 \xB3 \x1A \x1B\r\n"},
        {"caf\xC3\xA9", "caf\x82\r\n"},
        {"a\tb", "a       b\r\n"},
        {"one\n\ntwo\n\n\n", "one\r\n\r\ntwo\r\n"},
    };
    for (const Case& c : cases) {
        // The last argument is the number of the topic's first line, from which the line numbers
        // in errors are counted.
        const HelpResult r = compile_help_topic(c.source, "t.txt", 1);
        ASSERT_TRUE(r.ok) << c.source << ": " << r.error;
        EXPECT_EQ(r.bytes, c.bytes) << c.source;
    }
}

// A UTF-8 database's help keeps its characters; a highlight counts characters (a letter
// with its mark is one), a double-width character takes two of the 77 columns.
TEST(Help, Utf8TopicsKeepTheirCharacters) {
    using dk::words::TextForm;
    struct Case {
        std::string source;
        std::string bytes;
    };
    std::string wide39, wide40;
    for (int i = 0; i < 38; ++i) wide39 += "\xE4\xB8\xAD";  // 76 columns
    wide40 = wide39 + "\xE4\xB8\xAD";                      // 78
    // The Greek run has ten bytes but a count of 5. An e with a combining accent is one character,
    // so eight characters split into 7 and 1. After a double-width character the tab adds six
    // spaces, not seven. The last case is 76 columns plus one letter, exactly the limit of 77.
    const Case cases[] = {
        {"\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC {\xCF\x83\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9}",
         "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC \x05\xCF\x83\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9\r\n"},
        {"{e\xCC\x81" "1234567}", "\x07" "e\xCC\x81" "123456\x01" "7\r\n"},
        {"\xE6\x9D\xB1\tx", "\xE6\x9D\xB1      x\r\n"},
        {wide39 + "a", wide39 + "a\r\n"},
    };
    for (const Case& c : cases) {
        const HelpResult r = compile_help_topic(c.source, "t.txt", 1, TextForm::Utf8);
        ASSERT_TRUE(r.ok) << c.source << ": " << r.error;
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
        EXPECT_EQ(r.bytes, c.bytes) << c.source;
    }
    // Bytes that are no character (past U+10FFFF, overlong) become "?", with a warning each.
    const HelpResult bad = compile_help_topic("\xF6\xBF\x8B\x98 \xC0\xAF", "t.txt", 1, TextForm::Utf8);
    ASSERT_TRUE(bad.ok) << bad.error;
    // Each bad byte is replaced by itself, 4 from the first sequence and 2 from the second, which
    // gives the six warnings below. The space between them is kept.
    EXPECT_EQ(bad.bytes, "???? ??\r\n");
    EXPECT_EQ(bad.warnings.size(), 6u);
    const HelpResult too_wide = compile_help_topic(wide40, "t.txt", 1, TextForm::Utf8);
    EXPECT_FALSE(too_wide.ok);
    // The message speaks of visible characters but counts columns: 39 characters of two columns
    // each make 78.
    EXPECT_NE(too_wide.error.find("78 visible characters"), std::string::npos) << too_wide.error;
}

TEST(Help, GlyphsThatAreCountBytesAreReplaced) {
    const HelpResult r = compile_help_topic("\xE2\x98\xBA smile", "t.txt", 1);  // U+263A is byte 1
    ASSERT_TRUE(r.ok);
    // Left as byte 1, the glyph would be read as the count of a one-character highlight. The
    // arrows in the first test have codes above 7, so they can stay.
    EXPECT_EQ(r.bytes, "? smile\r\n");
    EXPECT_FALSE(r.warnings.empty());
}

TEST(Help, RefusesWhatTheViewerCannotShowNamingFileAndLine) {
    struct Case {
        std::string source;
        const char* expect;
    };
    // An empty expectation marks the case that must be accepted: neither the braces nor the count
    // bytes add to the 77 visible characters. In the last case the final "y" matters, because
    // without it the blank lines would be dropped from the end and the topic would be one line
    // long.
    const Case cases[] = {
        {"ok\n" + std::string(78, 'x'), "t.txt:2: the line has 78 visible characters; the limit is 77"},
        {"{" + std::string(77, 'x') + "}", ""},  // 77 visible: accepted
        {"a {b", "t.txt:1: a highlighted run"},
        {"a } b", "t.txt:1: \"}\" without \"{\""},
        {"{a {b}}", "t.txt:1: \"{\" inside"},
        {std::string(512 * 2, '\n').replace(0, 1, "x") + "y", "the topic has"},
    };
    for (const Case& c : cases) {
        const HelpResult r = compile_help_topic(c.source, "t.txt", 1);
        if (std::string(c.expect).empty()) {
            EXPECT_TRUE(r.ok) << r.error;
            continue;
        }
        EXPECT_FALSE(r.ok) << c.expect;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
    }
    std::string lines;
    for (int i = 0; i < 511; ++i) lines += "line\n";
    EXPECT_TRUE(compile_help_topic(lines, "t.txt", 1).ok) << "511 lines fit";
    std::string big;
    // Doubled below, this is 1000 lines, or 79,000 bytes with line ends, and must be refused; the
    // wording of the error is left open.
    for (int i = 0; i < 500; ++i) big += std::string(77, 'x') + "\n";
    const HelpResult r = compile_help_topic(big + big, "t.txt", 1);
    EXPECT_FALSE(r.ok);
}

TEST(Help, SourceTopicsMakeATableWithGapsAndAnEndEntry) {
    // Text before the first @topic is ignored. Topics 1 and 2 are missing on purpose, to leave
    // gaps in the table.
    const std::string src = "comment line\n@topic 0\nzero\n@topic 3\nthree\n{hi}\n\n";
    const HelpResult r = compile_help_source(src, "h.txt");
    ASSERT_TRUE(r.ok) << r.error;
    // Table: topics 0..3 and the end entry.
    const std::string& b = r.bytes;
    // Reads a 4-byte little-endian entry from its highest byte down. The cast to unsigned char
    // keeps bytes of 0x80 and above from being sign-extended.
    auto entry = [&](int k) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[static_cast<size_t>(4 * k + i)]);
        return v;
    };
    // Five entries of 4 bytes put the first topic at 20, and "zero" with its line end takes 6
    // bytes, so topic 3 starts at 26. A gap is stored as 0, and the end entry equals the file
    // size, which gives the last topic its end.
    EXPECT_EQ(entry(0), 20u);
    EXPECT_EQ(entry(1), 0u);
    EXPECT_EQ(entry(2), 0u);
    EXPECT_EQ(entry(3), 26u);
    EXPECT_EQ(entry(4), b.size());
    EXPECT_EQ(help_file_topic(b, 0), "zero\r\n");
    EXPECT_EQ(help_file_topic(b, 3), "three\r\n\x02hi\r\n");
    // A gap inside the table and a number past its end give the same answer: no topic.
    EXPECT_EQ(help_file_topic(b, 1), std::nullopt);
    EXPECT_EQ(help_file_topic(b, 9), std::nullopt);
}

TEST(Help, SourceErrorsNameTheLine) {
    EXPECT_NE(compile_help_source("@topic 1\na\n@topic 1\n", "h.txt").error.find("h.txt:3: topic 1 is given twice"), std::string::npos);
    EXPECT_NE(compile_help_source("@topic x\n", "h.txt").error.find("h.txt:1:"), std::string::npos);
    EXPECT_NE(compile_help_source("@topic 2\nfine\nbad {\n", "h.txt").error.find("h.txt:3:"), std::string::npos);
}

TEST(Help, AFileWithoutTopicsStillHasAnEndEntry) {
    const std::string b = assemble_help_file({});
    // Two entries of 4 bytes remain even with no topics, so a lookup of topic 0 still finds a
    // table to read and reports no topic.
    EXPECT_EQ(b.size(), 8u);
    EXPECT_EQ(help_file_topic(b, 0), std::nullopt);
}

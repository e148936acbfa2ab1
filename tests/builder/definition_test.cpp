// Definition files: a full definition parses to what it says; mistakes are refused with
// the file and line.
#include <gtest/gtest.h>

#include "dkbuild.h"

using namespace dkbuild;

namespace {

// The layout matters. A line that starts with a blank continues the value above it, a continuation
// holding only "." stands for an empty line, and a blank line ends a stanza. Index SHELF sets keys
// the other two leave at their defaults.
const char* const kGood = R"(# a comment
Database: BOOKS
Title: My Books
Block-Size: 64
Command: /N=10
Help:
 General {help}.
 .
 Second paragraph.

Field: Title
Length: 60
Type: A
Help:
 The title.

Field: Year
Type: N

Field: Notes
Source: remarks
Layout: preformatted

Index: TITLE WORDS
Fields: Title, Notes
Terms: words
Stop-Words: the a
 of

Index: YEAR
Fields: Year
Terms: number

Index: SHELF
Type: C
Fields: Notes
Terms: whole
Split: ";"
Data-Field: none

Format: "  TITLE            YEAR"
Show: 0 30 Title
Show: 31 4 Year

Year-Table: Year
)";

}  // namespace

TEST(Definition, ParsesEveryPart) {
    // The second argument is the name put in front of error messages; the text itself comes from
    // the string.
    const auto r = parse_definition(kGood, "books.def");
    ASSERT_TRUE(r.ok) << r.error;
    const DbDefinition& d = r.def;
    EXPECT_EQ(d.base, "BOOKS");
    EXPECT_EQ(d.title, "My Books");
    EXPECT_EQ(d.block_size, 64);
    EXPECT_EQ(d.commands, std::vector<std::string>{"/N=10"});
    // Each continuation line loses its leading blank, and the "." line becomes the empty line
    // between the paragraphs.
    EXPECT_EQ(d.help_general, "General {help}.\n\nSecond paragraph.");
    ASSERT_EQ(d.fields.size(), 3u);
    EXPECT_EQ(d.fields[1].type, 'N');
    EXPECT_EQ(d.fields[2].source, "remarks");
    EXPECT_TRUE(d.fields[2].preformatted);
    // Only the first of the three fields has a help text, hence a single entry.
    ASSERT_EQ(d.help_fields.size(), 1u);
    EXPECT_EQ(d.help_fields[0], "The title.");
    ASSERT_EQ(d.indexes.size(), 3u);
    EXPECT_EQ(d.indexes[0].name, "TITLE WORDS");
    // TITLE WORDS has no Type line, so this is the type that word terms get by default.
    EXPECT_EQ(d.indexes[0].type, '3');
    // Index fields are stored as positions counted from 0: Title is 0 and Notes is 2.
    EXPECT_EQ(d.indexes[0].fields, (std::vector<int>{0, 2}));
    // Stop words are stored in upper case, and "of" from the continuation line belongs to the same
    // list.
    EXPECT_EQ(d.indexes[0].stop_words, (std::set<std::string>{"THE", "A", "OF"}));
    EXPECT_EQ(d.indexes[1].type, '1') << "number terms make a numeric index";
    EXPECT_EQ(d.indexes[1].mode, TermMode::Number);
    EXPECT_EQ(d.indexes[2].type, 'C');
    EXPECT_EQ(d.indexes[2].split, ";");
    // "none" is stored as -1, which cannot be a field position.
    EXPECT_EQ(d.indexes[2].data_field, -1);
    ASSERT_EQ(d.formats.size(), 1u);
    // The quotes are removed but the blanks inside them are kept, so the heading stays aligned
    // with its columns.
    EXPECT_EQ(d.formats[0].heading, "  TITLE            YEAR");
    // Show gives column, width and field name, while the triple puts the field first and counts it
    // from 1. "Show: 31 4 Year" thus becomes {2, 31, 4}, although index fields count Year as 1.
    EXPECT_EQ(d.formats[0].triples, (std::vector<std::array<int, 3>>{{1, 0, 30}, {2, 31, 4}}));
    ASSERT_TRUE(d.year_table);
    EXPECT_EQ(d.year_table->field, 1);
    // Written out and read again, the definition is the same.
    const auto again = parse_definition(format_definition(d), "again.def");
    ASSERT_TRUE(again.ok) << again.error;
    // Comparing the written forms leaves out what the source text may vary freely, such as its
    // comment line.
    EXPECT_EQ(format_definition(again.def), format_definition(d));
}

TEST(Definition, RefusesMistakesNamingTheLine) {
    struct Case {
        std::string text;
        const char* expect;
    };
    const std::string head = "Database: X\nTitle: T\n\nField: A\n\n";
    // Cases whose mistake is in the database stanza or the fields spell out their whole text
    // instead of using head. The pair "A" and "a" shows that field names are compared without
    // regard to case.
    const Case cases[] = {
        {"Field: A\n", "needs a \"Database:\" stanza"},
        {head + "Index: I\nFields: B\n", "x.def:7: no field is named \"B\""},
        {head + "Index: I\nFields: A\nTerms: letters\n", "x.def:8: Terms must be"},
        {head + "Index: I\nFields: A\nColour: red\n", "x.def:8: unknown key"},
        {head + "Index: I\nType: 1\nFields: A\nTerms: words\n", "numeric (type 1)"},
        {head + "Index: I\nFields: A\nFormat: x\n", "unknown key"},
        {head + "Index: I\nFields: A\n\nFormat: H\nShow: 0 90 A\n", "x.def:10: Show needs"},
        {head + "Index: I\nFields: A\n\nFormat: H\nShow: 0 9\n", "x.def:10: Show needs"},
        {head + "Index: AN INDEX NAME TOO LONG\nFields: A\n", "the limit is 14"},
        {"Database: X\nTitle: T~\n\nField: A\n\nIndex: I\nFields: A\n", "contains \"~\""},
        {"Database: X\nTitle: T\nCommand: /Q=1\n\nField: A\n\nIndex: I\nFields: A\n", "is not accepted"},
        {"Database: X\nTitle: T\nBlock-Size: 5\n\nField: A\n\nIndex: I\nFields: A\n", "must be 13 to 1022"},
        {"Database: TOOLONGNAME\nTitle: T\n\nField: A\n\nIndex: I\nFields: A\n", "1 to 8"},
        {"Database: X\nTitle: T\n\nField: A\n\nField: a\n\nIndex: I\nFields: A\n", "used twice"},
        {"Database: X\nTitle: T\n\n continuation\n", "x.def:4: a continuation line"},
        {"Database: X\nno colon here\n", "x.def:2: expected"},
        {"Database: X\nTitle: T\n\nField: A\n", "no indexes"},
    };
    for (const Case& c : cases) {
        const auto r = parse_definition(c.text, "x.def");
        EXPECT_FALSE(r.ok) << c.text;
        // Only a part of the message is compared, so its remaining wording may change without
        // breaking the test.
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << "wanted: " << c.expect << "\ngot: " << r.error;
    }
}

TEST(Definition, TheSampleDefinitionsParse) {
    // The macro supplies the source directory at compile time, so the test finds the sample
    // whatever directory it is run from.
    const auto r = read_definition_file(std::string(DELVEKIT_SOURCE_DIR) + "/data/sample/FOLDOC.def");
    ASSERT_TRUE(r.ok) << r.error;
    // A minimum, so formats can be added to the sample without changing this test.
    EXPECT_GE(r.def.formats.size(), 3u);
    CorpusOptions opt;
    // The generated corpus definition goes through the same parser, with its options at their
    // defaults, so generator and parser must agree on the syntax.
    const auto synth = parse_definition(corpus_definition(opt, "SYN"), "synth.def");
    EXPECT_TRUE(synth.ok) << synth.error;
}

// dictd entries of each shape split into headword, pronunciation, grammar, labels, senses
// and text; header entries are metadata.
#include <gtest/gtest.h>

#include "dictentry.h"

using dkbuild::detail::dict_entry_fields;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The expected value is an ordered list of pairs, so the comparison fixes both the order of the
// fields and which of them are absent. The goat entry has no label, so a LABELS pair, even an
// empty one, would fail it.
TEST(DictEntry, EachShapeKeepsTheHeadwordAlone) {
    struct Case {
        // Used for the failure trace alone. It is not passed to the parser, which has to recognise
        // the layout from the entry text.
        const char* shape;
        const char* text;
        Fields expect;
    };
    // Some literals are split in two because a hex escape swallows every hex digit after it:
    // "\x83" followed directly by "ato" would read the a as part of the escape. In the numbered
    // goat entry, SENSES drops the numbers and also splits at the comma, giving three senses from
    // two lines, while TEXT keeps the numbers and puts a blank line between the senses.
    const Case cases[] = {
        {"translating, translations below the head line", "ch\xC3\xA2teau /\xCA\x83" "ato/ <n, masc>\ncastle\n",
         {{"HEADWORD", "ch\xC3\xA2teau"}, {"PRONUNCIATION", "\xCA\x83" "ato"}, {"GRAMMAR", "n, masc"}, {"SENSES", "castle"},
          {"TEXT", "castle"}}},
        {"translating, numbered senses", "goat /g/ <n>\n1. she-goat\n2. nanny goat, billy\n",
         {{"HEADWORD", "goat"}, {"PRONUNCIATION", "g"}, {"GRAMMAR", "n"}, {"SENSES", "she-goat; nanny goat; billy"},
          {"TEXT", "1. she-goat\n\n2. nanny goat, billy"}}},
        {"translating, labels, examples and references",
         "Br\xC3\xBC" "cke /b/ <fem, n, sg>\n [constr.] bridge <n>\n      \"eine Br\xC3\xBC" "cke bauen\"  - build a bridge\n see: {Br\xC3\xBC" "cken}\n",
         {{"HEADWORD", "Br\xC3\xBC" "cke"}, {"PRONUNCIATION", "b"}, {"GRAMMAR", "fem, n, sg"}, {"LABELS", "constr."},
          {"SENSES", "bridge"},
          {"TEXT", "[constr.] bridge <n>\n\n\"eine Br\xC3\xBC" "cke bauen\"  - build a bridge\n\nsee: Br\xC3\xBC" "cken"},
          {"XREFS", "Br\xC3\xBC" "cken"}}},
        {"translating, a headword of two forms between slashes",
         "wenn / obwohl /v\xC9\x9Bn \xC9\x94pv\xCB\x88o\xCB\x90l/\non a school night\n",
         {{"HEADWORD", "wenn / obwohl"}, {"PRONUNCIATION", "v\xC9\x9Bn \xC9\x94pv\xCB\x88o\xCB\x90l"}, {"SENSES", "on a school night"},
          {"TEXT", "on a school night"}}},
        {"translating, a short form after the pronunciation",
         "das Amt /das \xCB\x88" "amt/ (AA /\xCB\x88\xC9\x91\xCB\x90/)\n [Dt.] the Foreign Office\n see: {Amt}\n",
         {{"HEADWORD", "das Amt (AA /\xCB\x88\xC9\x91\xCB\x90/)"}, {"PRONUNCIATION", "das \xCB\x88" "amt"}, {"LABELS", "Dt."},
          {"SENSES", "the Foreign Office"}, {"TEXT", "[Dt.] the Foreign Office\n\nsee: Amt"}, {"XREFS", "Amt"}}},
        {"translating, a blank line below a head line with pronunciation and grammar",
         "Hehl /h\xCB\x88" "e\xCB\x90l/ <masc, n, sg>\n\n      \"kein Hehl machen aus\"  - make no secret of\n",
         {{"HEADWORD", "Hehl"}, {"PRONUNCIATION", "h\xCB\x88" "e\xCB\x90l"}, {"GRAMMAR", "masc, n, sg"},
          {"TEXT", "\"kein Hehl machen aus\"  - make no secret of"}}},
        {"translating, two parentheses after the pronunciation",
         "zu Handen /tsu\xCB\x90/ (z. Hd. /ts/, ) (z. H. /ts/)\n [adm.] attention of sb.\n",
         {{"HEADWORD", "zu Handen (z. Hd. /ts/, ) (z. H. /ts/)"}, {"PRONUNCIATION", "tsu\xCB\x90"}, {"LABELS", "adm."},
          {"SENSES", "attention of sb."}, {"TEXT", "[adm.] attention of sb."}}},
        {"English dictionary", "Abdicative \\Ab\"di*ca*tive\\, a. [L. abdicativus.]\n   Causing abdication. (Law.) [R.]\n   [1913 Webster]\n",
         {{"HEADWORD", "Abdicative"}, {"PRONUNCIATION", "Ab\"di*ca*tive"}, {"GRAMMAR", "a."},
          {"TEXT", "[L. abdicativus.]\n   Causing abdication. (Law.) [R.]\n   [1913 Webster]"}}},
        {"glossary", "kluge\n /klooj/, n.\n\n    [IBM] A clever hack.\n",
         {{"HEADWORD", "kluge"}, {"PRONUNCIATION", "klooj"}, {"GRAMMAR", "n."}, {"LABELS", "IBM"}, {"TEXT", "    [IBM] A clever hack."}}},
        {"computing dictionary", "Alpha\nAlpha Ray\n\n   <physics> A {beta}.\n\n   (1999-03-04)\n",
         {{"HEADWORD", "Alpha"}, {"SYNONYMS", "Alpha Ray"}, {"TEXT", "    A beta."}, {"CATEGORIES", "physics"}, {"XREFS", "beta"},
          {"DATE", "1999-03-04"}, {"YEAR", "1999"}}},
    };
    for (const Case& c : cases) {
        // All cases fail at the same source line, so the shape is what tells them apart in the
        // output.
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(dict_entry_fields(c.text, {}), c.expect);
    }
}

// Two leading zeros are not enough to make a header. "00" alone and "007" stay ordinary headwords,
// while two zeros followed by a hyphen or a letter mark metadata.
TEST(DictEntry, HeaderEntriesAndShortNames) {
    using dkbuild::detail::dict_short_name;
    using dkbuild::detail::is_dict_header;
    for (const char* h : {"00-database-short", "00databaseinfo", "00-gcide-url", "00databaseutf8"}) EXPECT_TRUE(is_dict_header(h)) << h;
    for (const char* h : {"007", "00", "0-0", "zero"}) EXPECT_FALSE(is_dict_header(h)) << h;
    // The entry repeats its own headword on the first line, so the name comes from the line below
    // it, without the indentation.
    EXPECT_EQ(dict_short_name("00-database-short\n   The Jargon File (version 4.4.7)\n"), "The Jargon File (version 4.4.7)");
    // With no such headword line, the first line is itself the name, and its line break is
    // dropped.
    EXPECT_EQ(dict_short_name("French-English FreeDict Dictionary ver. 0.4.1\n"), "French-English FreeDict Dictionary ver. 0.4.1");
}

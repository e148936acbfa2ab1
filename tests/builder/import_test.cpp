// Importers (tagged text, CSV, dictd), code page 437 conversion, and the limits that the
// builder refuses with a message naming the input, the line and the limit.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>

#include "fixture.h"
#include "formats/recordtext.h"
#include "platform/cp437.h"

using namespace dkbuild;
using buildertest::TempDir;
using buildertest::write_file;

namespace {

// The fourth value of a field is its input name: with "Remarks" there, Notes takes its text from a
// name other than its own, while the empty one leaves Title and Body to be matched by field name.
// The last value marks a field as pre-formatted. The tests refer to fields by position, so the
// order 0, 1, 2 has to stay.
DbDefinition three_fields(bool preformatted_notes = false) {
    DbDefinition d;
    d.title = "T";
    d.base = "IMP";
    d.fields = {{"Title", 0, 'A', "", false}, {"Body", 0, 'A', "", false}, {"Notes", 0, 'A', "Remarks", preformatted_notes}};
    IndexDef ix;
    ix.name = "W";
    ix.fields = {0, 1};
    d.indexes = {ix};
    return d;
}

// Drains the importer into a vector. An InputError ends the loop and puts its text in *error, yet
// the records read before it are still returned, so a test can check how far the reader came. The
// error pointer must not be null, and its string is not cleared here; with null warnings the
// messages are dropped.
std::vector<Record> read_all(const std::string& path, InputFormat fmt, const DbDefinition& def, std::string* error,
                             std::vector<std::string>* warnings = nullptr) {
    std::vector<Record> out;
    auto in = open_input(path, fmt, def, error, [&](const std::string& w) {
        if (warnings) warnings->push_back(w);
    });
    if (!in) return out;
    try {
        // One Record serves all the calls, so an importer has to replace what the last call left
        // in it. A field left over would show up in the exact comparisons of the tests.
        Record r;
        while (in(r)) out.push_back(r);
    } catch (const InputError& e) {
        *error = e.what();
    }
    return out;
}

using Fields = std::vector<std::pair<int, std::string>>;

}  // namespace

TEST(Import, TaggedTextRecordsParagraphsAndPreformattedFields) {
    TempDir dir;
    write_file(dir.file("in.txt"),
          "Title: First\nBody: one line\n continued\n .\n new paragraph\nRemarks:\n  col1  col2\n  a     b\nOther: x\n\n\n"
          "title: Second\nBODY: caf\xC3\xA9 \xE2\x86\x92 ok\n");
    std::string err;
    std::vector<std::string> warnings;
    const auto recs = read_all(dir.file("in.txt"), InputFormat::Tagged, three_fields(true), &err, &warnings);
    ASSERT_TRUE(err.empty()) << err;
    ASSERT_EQ(recs.size(), 2u);
    // A continuation line joins the value with one blank, and the line with a lone dot becomes the
    // paragraph mark 0xFF. In the pre-formatted field a line loses one leading blank, and NUL
    // separates the lines. The length 20 (11 + 1 + 8) is needed because a string made from the
    // bare literal would end at the NUL.
    EXPECT_EQ(recs[0].fields, (Fields{{0, "First"}, {1, "one line continued\xFFnew paragraph"}, {2, std::string(" col1  col2\0 a     b", 20)}}));
    EXPECT_EQ(recs[0].origin, dir.file("in.txt") + ":1");
    EXPECT_EQ(recs[1].fields, (Fields{{0, "Second"}, {1, "caf\x82 -> ok"}}));
    EXPECT_EQ(recs[1].origin, dir.file("in.txt") + ":12");
    // One warning is for the unknown name, whose value is dropped without failing the read; the
    // other sums up the characters that changed.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("\"Other\" is no field"), std::string::npos);
    EXPECT_NE(warnings[1].find("1 character has no code page 437 form and became a near one (\"\xE2\x86\x92\" -> \"->\" (line 13))"),
              std::string::npos)
        << warnings[1];
}

// Tabs of pre-formatted text reach the next multiple of 8 columns as the database shows the
// line: a double-width character takes two, a letter with its combining mark one.
TEST(Import, PreformattedTabsCountDisplayColumns) {
    TempDir dir;
    write_file(dir.file("in.txt"), "Title: a\nRemarks:\n \xE6\x9D\xB1\xE4\xBA\xAC\tx\n e\xCC\x81\ty\n ab\tz\n");
    // In UTF-8 the two wide characters fill 4 columns, so the tab adds 4 blanks; in code page 437
    // each has become one "?", so it adds 6. The e with its combining accent becomes the single
    // letter é, one column wide in both forms, and gets 7. The lengths 32 and 29 count bytes, with
    // the two NULs between the lines.
    struct Case {
        dk::words::TextForm form;
        std::string want;
    } cases[] = {
        {dk::words::TextForm::Utf8, std::string("\xE6\x9D\xB1\xE4\xBA\xAC    x\0\xC3\xA9       y\0ab      z", 32)},
        {dk::words::TextForm::Cp437, std::string("??      x\0\x82       y\0ab      z", 29)},
    };
    for (const auto& c : cases) {
        DbDefinition d = three_fields(true);
        // Nothing else differs between the two runs, so this setting decides how the columns
        // before a tab are counted.
        d.word_rule.form = c.form;
        std::string err;
        const auto recs = read_all(dir.file("in.txt"), InputFormat::Tagged, d, &err);
        ASSERT_TRUE(err.empty()) << err;
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0].fields, (Fields{{0, "a"}, {2, c.want}})) << static_cast<int>(c.form);
    }
}

TEST(Import, TaggedTextErrorsNameTheLine) {
    TempDir dir;
    write_file(dir.file("bad.txt"), "Title: a\n\nno colon\n");
    std::string err;
    read_all(dir.file("bad.txt"), InputFormat::Tagged, three_fields(), &err);
    EXPECT_NE(err.find("bad.txt:3: expected \"Field: value\""), std::string::npos) << err;
}

TEST(Import, TaggedTextThatCannotBeReadIsAnErrorNotAnEnd) {
    // A directory opens but gives a read error, as a failing disk would part way.
    TempDir dir;
    std::string err;
    // The path is the directory itself. A reader that took the read error for the end of the file
    // would return no records and no error, and a database could be built from half an input
    // without notice.
    const auto recs = read_all(dir.str(), InputFormat::Tagged, three_fields(), &err);
    EXPECT_TRUE(recs.empty());
    EXPECT_EQ(err, dir.str() + ": cannot be read");
}

TEST(Import, CsvQuotingFollowsRfc4180) {
    TempDir dir;
    write_file(dir.file("in.csv"),
          "Title,Body,Unknown,remarks\r\n"
          "plain,\"with, comma\",x,\"say \"\"hi\"\"\"\r\n"
          "\"multi\nline\",\"para one\n\npara two\",,\r\n"
          "\n"
          "last,row,,\r\n");
    std::string err;
    const auto recs = read_all(dir.file("in.csv"), InputFormat::Csv, three_fields(), &err);
    ASSERT_TRUE(err.empty()) << err;
    ASSERT_EQ(recs.size(), 3u);
    // Quoting keeps the comma inside the value, and the doubled quotes come out as single ones.
    // The CR LF that ends the row leaves no carriage return in the last value.
    EXPECT_EQ(recs[0].fields, (Fields{{0, "plain"}, {1, "with, comma"}, {2, "say \"hi\""}}));
    // A line break inside a quoted value is a paragraph mark.
    EXPECT_EQ(recs[1].fields, (Fields{{0, "multi\xFFline"}, {1, "para one\xFFpara two"}, {2, ""}}));
    EXPECT_EQ(recs[1].origin, dir.file("in.csv") + ":3");
    // An empty value that is present in the row is kept as an empty field. This differs from a
    // value that a short row lacks under lenient reading, where the field is left out of the
    // record.
    EXPECT_EQ(recs[2].fields, (Fields{{0, "last"}, {1, "row"}, {2, ""}}));
    EXPECT_EQ(recs[2].origin, dir.file("in.csv") + ":8");
}

TEST(Import, CsvErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"Title,Body\na,b,c\n", "in.csv:2: the row has 3 values; the header names 2 columns"},
        {"Title,Body\na,b\n\"x\ny\"\n", "in.csv:3: the row has 1 value; the header names 2 columns (--lenient"},
        {"Title,Body\na,\"open\n", "in.csv:2: a quoted CSV value is not closed"},
        {"Title,Body\n\"a\"b,c\n", "in.csv:2: text after the closing quote"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("in.csv"), c.text);
        std::string err;
        read_all(dir.file("in.csv"), InputFormat::Csv, three_fields(), &err);
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

TEST(Import, LenientCsvPadsShortRowsAndCountsThem) {
    TempDir dir;
    write_file(dir.file("in.csv"), "Title,Body,Remarks\na\nb,c\nd,e,f\n");
    DbDefinition def = three_fields();
    def.lenient = true;
    std::string err;
    std::vector<std::string> warnings;
    const auto recs = read_all(dir.file("in.csv"), InputFormat::Csv, def, &err, &warnings);
    ASSERT_TRUE(err.empty()) << err;
    ASSERT_EQ(recs.size(), 3u);
    // The first row has one value for three columns, so fields 1 and 2 are absent from the record
    // rather than present and empty.
    EXPECT_EQ(recs[0].fields, (Fields{{0, "a"}}));
    EXPECT_EQ(recs[2].fields, (Fields{{0, "d"}, {1, "e"}, {2, "f"}}));
    // The rows "a" and "b,c" lack two values and one, yet they are counted by row in a single
    // warning. A large file with many short rows thus does not give a message for each.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("in.csv: 2 rows have fewer values than the header has columns"), std::string::npos) << warnings[0];
    // A long row stays an error.
    write_file(dir.file("long.csv"), "Title,Body\na,b,c\n");
    // Padding cannot help here: no column names the third value, so taking the row would lose it.
    // err is still empty at this point, as the check above has shown, and read_all does not clear
    // it.
    read_all(dir.file("long.csv"), InputFormat::Csv, def, &err);
    EXPECT_NE(err.find("long.csv:2: the row has 3 values"), std::string::npos) << err;
}

TEST(Import, DictdEntriesBecomeRecordsWithTheirParts) {
    TempDir dir;
    // The first line of this entry is the headword and the second a synonym. Angle brackets hold
    // the categories, braces mark a cross-reference, which here runs over a line break, and the
    // last paragraph is a date in parentheses.
    const std::string e1 = "Alpha\nAlpha Ray\n\n   <physics, jargon> A {beta\n   particle}'s friend.\n\n   More.\n\n   (1999-03-04)\n";
    const std::string e2 = "gamma\n\n   Plain text, no date.\n";
    const std::string dict = e2 + e1;  // the dictionary order differs from the index order
    // The dictionary is written as a gzip stream. read_all is given just the path of d.index, so
    // the importer has to find d.dict.dz beside it.
    gzFile gz = gzopen(dir.file("d.dict.dz").c_str(), "wb");
    ASSERT_TRUE(gz);
    gzwrite(gz, dict.data(), static_cast<unsigned>(dict.size()));
    gzclose(gz);
    const auto b64 = buildertest::dictd_b64;
    // An index line gives headword, offset and length, the numbers in base 64 digits where A is 0
    // and B is 1. In the dictionary e2 stands first, so gamma has offset 0 and both alpha lines
    // have offset e2.size(). Those two lines point at the same entry and must become one record,
    // while the 00-database-info line must give none.
    write_file(dir.file("d.index"), "00-database-info\tA\tB\nalpha\t" + b64(e2.size()) + "\t" + b64(e1.size()) + "\nalpha ray\t" +
                                   b64(e2.size()) + "\t" + b64(e1.size()) + "\ngamma\tA\t" + b64(e2.size()) + "\n");
    DbDefinition d;
    d.title = "D";
    d.base = "D";
    for (const char* n : {"Headword", "Synonyms", "Text", "Categories", "XRefs", "Date", "Year"}) d.fields.push_back({n, 0, 'A', "", false});
    IndexDef ix;
    ix.name = "W";
    ix.fields = {2};
    d.indexes = {ix};
    std::string err;
    const auto recs = read_all(dir.file("d.index"), InputFormat::Dictd, d, &err);
    ASSERT_TRUE(err.empty()) << err;
    ASSERT_EQ(recs.size(), 2u);
    // Records come in the order of the dictionary, so gamma is first although the index lists it
    // last. Parts that the entry lacks, such as synonyms and date, give no field.
    EXPECT_EQ(recs[0].fields, (Fields{{0, "gamma"}, {2, "Plain text, no date."}}));
    // The text loses the categories, the braces and the date paragraph but keeps the words inside
    // the braces, with the line break in them turned into a blank. Year is cut from the front of
    // the date.
    EXPECT_EQ(recs[1].fields, (Fields{{0, "Alpha"}, {1, "Alpha Ray"}, {2, "A beta particle's friend.\xFFMore."}, {3, "physics, jargon"},
                                      {4, "beta particle"}, {5, "1999-03-04"}, {6, "1999"}}));
}

TEST(Limits, UnrepresentableInputIsRefusedNamingInputAndLimit) {
    struct Case {
        const char* name;
        // make changes a small valid definition or adds records to it, so that a case breaks the
        // one limit that its message names.
        std::function<void(DbDefinition&, std::vector<Record>&)> make;
        const char* expect;
    };
    const Case cases[] = {
        {"record over 64 KB",
         [](DbDefinition&, std::vector<Record>& r) {
             // The single field costs 6 bytes beyond its 70000 bytes of text, which gives the
             // 70006 of the message. This case sets an origin and is named by it; the next sets
             // none and is named by its number, record 1.
             r.push_back(buildertest::make_record({{3, std::string(70000, 'x')}}));
             r.back().origin = "big.txt:40";
         },
         "big.txt:40: the record takes 70006 bytes; a record holds at most 65535"},
        {"field number outside the definition",
         [](DbDefinition&, std::vector<Record>& r) { r.push_back(buildertest::make_record({{9, "x"}})); },
         "record 1: field number 9 does not exist"},
        {"years over more than 492 years",
         [](DbDefinition&, std::vector<Record>& r) {
             // Just three years are named, but from 1000 to 1600 they span 601, and it is the span
             // that has to fit the table.
             r.push_back(buildertest::make_record({{2, "1000-1001"}}));
             r.push_back(buildertest::make_record({{2, "1600"}}));
         },
         "the year table holds at most 492"},
        {"more terms than 2169 blocks hold",
         [](DbDefinition& d, std::vector<Record>& r) {
             // 2169 blocks of 13 terms hold 28197 terms, and the loop makes 28198 different words,
             // w0 to w28197. The small block size keeps the text needed to pass the limit short,
             // at 186276 bytes.
             d.block_size = 13;
             std::string text;
             for (int i = 0; i < 2169 * 13 + 1; ++i) text += "w" + std::to_string(i) + " ";
             // Pieces of 60000 bytes keep the records below 65535, so that the record limit is not
             // the one reported. A cut can fall inside a word: the first one splits w10158 into
             // w101, which is a word already, and 58.
             r.push_back(buildertest::make_record({{3, text.substr(0, 60000)}}));
             r.push_back(buildertest::make_record({{3, text.substr(60000, 60000)}}));
             r.push_back(buildertest::make_record({{3, text.substr(120000, 60000)}}));
             r.push_back(buildertest::make_record({{3, text.substr(180000)}}));
         },
         "an index holds at most 2169 blocks of at most 13 terms"},
        {"a number too long for a term",
         [](DbDefinition&, std::vector<Record>& r) { r.push_back(buildertest::make_record({{2, "123456789012345678901"}})); },
         "the limit is 20"},
    };
    // The number in the last case has 21 digits, one more than a term can take. The build reports
    // a refusal through its result and not by an exception, so the loop needs no try block.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbDefinition d = buildertest::small_definition();
        std::vector<Record> recs;
        c.make(d, recs);
        TempDir dir;
        const BuildResult r = build_database(d, recs, dir.str());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
        EXPECT_FALSE(std::filesystem::exists(dir.file("TESTDB.cfg"))) << "a failed build leaves no database behind";
    }
}

TEST(Terms, NumbersSortByValueAndOtherTypesCarryThreeBlanks) {
    DbDefinition d = buildertest::small_definition();
    // Values such as -1 and 2.50 are no years, so the definition goes without its year table here.
    d.year_table.reset();
    IndexDef cat;
    cat.name = "CAT";
    cat.type = 'C';
    // CAT is appended behind the three indexes of the small definition, so its terms are read
    // below under number 3.
    cat.fields = {1};
    cat.mode = TermMode::Whole;
    d.indexes.push_back(cat);
    std::vector<Record> recs;
    for (const char* y : {"10", "9", "2.50", "-1", "010", "x"}) recs.push_back(buildertest::make_record({{2, y}, {1, "Smith"}}));
    TempDir dir;
    const BuildResult r = build_database(d, recs, dir.str());
    ASSERT_TRUE(r.ok) << r.error;
    DbReader db;
    std::string err;
    ASSERT_TRUE(db.open(r.cfg_path, dir.str(), &err)) << err;
    std::vector<std::string> years, cats;
    // The terms are copied into locals, so that the loops and the count check below do not depend
    // on how long the returned objects live.
    const auto year_terms = *db.terms(2), cat_terms = *db.terms(3);
    for (const auto& t : year_terms) years.push_back(t.term);
    for (const auto& t : cat_terms) cats.push_back(t.term);
    // Numbers lose needless zeros and are set right in 6 places. The order is that of the values
    // and not of the bytes: a blank is lower than a minus or a digit, so a comparison of bytes
    // would put "     9" before both "    -1" and "   2.5".
    EXPECT_EQ(years, (std::vector<std::string>{"    -1", "   2.5", "     9", "    10"}));
    EXPECT_EQ(year_terms[3].count, 2u) << "10 and 010 are one term";
    EXPECT_EQ(cats, (std::vector<std::string>{"   SMITH"}));
    EXPECT_FALSE(r.warnings.empty()) << "the value x gave no number";
    EXPECT_TRUE(check_database(r.cfg_path, dir.str()).ok());
}

TEST(Terms, DirectoryRecordsAddressBlocksAndTheLastEntry) {
    DbDefinition d = buildertest::small_definition();
    d.block_size = 13;
    std::vector<Record> recs;
    // Starting at 1000 keeps the numbers at four digits, so the terms sort in the order in which
    // the records are made.
    for (int i = 0; i < 40; ++i) recs.push_back(buildertest::make_record({{0, "Title " + std::to_string(1000 + i)}}));
    TempDir dir;
    const BuildResult r = build_database(d, recs, dir.str());
    ASSERT_TRUE(r.ok) << r.error;
    std::string err;
    const auto cfg = read_config(r.cfg_path, &err);
    ASSERT_TRUE(cfg);
    // The 40 terms fill three blocks of 13 and leave one term for a fourth. That 1 is the value
    // expected in end, and top is the block size.
    const CfgIndex& t = cfg->indexes[1];  // TITLE: 40 terms in blocks of 13
    EXPECT_EQ(t.blocks_plus_one, 5);  // 4 blocks + the last-term record
    EXPECT_EQ(t.top, 13);
    EXPECT_EQ(t.end, 1);
    DbReader db;
    ASSERT_TRUE(db.open(r.cfg_path, dir.str(), &err));
    const auto lv3 = *db.read_bytes(3, t.lv3, 5 * 30);
    const auto terms = *db.terms(1);
    for (int k = 0; k < 5; ++k) {
        const std::string term(lv3.c_str() + 30 * k);
        // Records 0 to 3 name the first terms of their blocks, entries 0, 13, 26 and 39. Record 4
        // names the last term, which is entry 39 as well, because the fourth block holds a single
        // term.
        const int entry = k < 4 ? 13 * k : 39;
        EXPECT_EQ(term, terms[static_cast<size_t>(entry)].term);
        // A record has 30 bytes: the term from byte 0, ended by a NUL, and from byte 26 a
        // little-endian address of four bytes. It points into the level 2 data, where an entry
        // takes 32 bytes, so record 1 holds t.lv2 + 416.
        const auto* p = reinterpret_cast<const unsigned char*>(lv3.data()) + 30 * k + 26;
        EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24, static_cast<int>(t.lv2) + 32 * entry);
    }
}

TEST(Terms, WordsOfDifferentFieldsAreNeverAdjacent) {
    DbDefinition d = buildertest::small_definition();
    std::vector<Record> recs = {buildertest::make_record({{0, "alpha omega"}, {3, "beta"}})};
    TempDir dir;
    const BuildResult r = build_database(d, recs, dir.str());
    ASSERT_TRUE(r.ok) << r.error;
    DbReader db;
    std::string err;
    ASSERT_TRUE(db.open(r.cfg_path, dir.str(), &err));
    std::map<std::string, uint16_t> pos;
    const auto terms = *db.terms(0);
    // Each word occurs once, so its first posting gives its position. The differences below are
    // computed as int: if BETA were missing, the map would give 0 for it, and the negative result
    // would fail the check instead of wrapping to a large number.
    for (const auto& t : terms) pos[t.term] = (*db.postings(0, t))[0].word_pos;
    EXPECT_EQ(pos["OMEGA"] - pos["ALPHA"], 1);
    EXPECT_GT(pos["BETA"] - pos["OMEGA"], 9) << "more than the largest adjacency distance";
}

TEST(Cp437, ConvertsWhatExistsAndReplacesTheRest) {
    int replaced = 0;
    EXPECT_EQ(utf8_to_cp437("\xC3\xA9\xC3\xBC\xC3\x91\xCE\xB1\xE2\x96\x91", &replaced), "\x82\x81\xA5\xE0\xB0");
    EXPECT_EQ(replaced, 0);
    // The Chinese character and the stray byte 0xFF, which is not valid UTF-8, become one "?" each
    // and are both counted; à exists as byte 0x85 and is not.
    EXPECT_EQ(utf8_to_cp437("\xE4\xB8\xAD|\xFF|\xC3\xA0", &replaced), "?|?|\x85");
    EXPECT_EQ(replaced, 2);
    // Code page 437 has the no-break space at 0xFF, the byte that marks a paragraph in the
    // records. U+00A0 therefore has to become an ordinary blank.
    EXPECT_EQ(utf8_to_cp437("\xC2\xA0\xE2\x80\x9Cq\xE2\x80\x9D"), " \"q\"") << "no 0xFF paragraph marks from text";
    // The up arrow has its glyph at 0x18, among the control codes. Help text may hold that byte,
    // while other text gets the near form.
    EXPECT_EQ(utf8_to_cp437("\xE2\x86\x91"), "^") << "text never gets bytes below 0x20";
    EXPECT_EQ(utf8_to_cp437("\xE2\x86\x91", nullptr, Cp437Use::Help), "\x18");
    EXPECT_EQ(dk::fmt::Cp437ToUtf8("\x82\xB3"), "\xC3\xA9\xE2\x94\x82");
}

// Byte 0x7F is the house glyph on screen and in text taken out of the database; both
// U+2302 and U+007F become the byte again.
TEST(Cp437, HouseByteIsTheGlyphBothWays) {
    EXPECT_EQ(plat::cp437_glyph(0x7F), U'\u2302');
    EXPECT_EQ(dk::fmt::Cp437ToUtf8("\x7F"), "\xE2\x8C\x82");
    EXPECT_EQ(utf8_to_cp437("\xE2\x8C\x82"), "\x7F");
    EXPECT_EQ(utf8_to_cp437("\x7F"), "\x7F");
}

TEST(Import, TaggedTextLinesAcrossReadBlocksAndAtTheEnd) {
    // Lines longer than the reader's block, CR LF line ends, no line feed at the end.
    TempDir dir;
    // The value is 3 MiB long, so its line has to be put together from several reads. The exact
    // comparison below would show a byte lost or doubled where two reads meet.
    const std::string long_value(3 << 20, 'w');
    // The line that holds just CR LF has to count as blank; otherwise "Title: b" would become part
    // of the first record.
    write_file(dir.file("in.txt"), "Title: a\r\nBody: " + long_value + "\r\n\r\nTitle: b");
    std::string err;
    const auto recs = read_all(dir.file("in.txt"), InputFormat::Tagged, three_fields(), &err);
    ASSERT_TRUE(err.empty()) << err;
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].fields, (Fields{{0, "a"}, {1, long_value}}));
    EXPECT_EQ(recs[1].fields, (Fields{{0, "b"}}));
}

TEST(Import, TaggedTextReadInPiecesOnThreadsReadsAsInOneGo) {
    // Pieces end after blank lines; whatever their size and the number of threads, the
    // records, the warnings (names that are no field, characters changed or lost: the first
    // few of the whole input) and the error are those of reading the input in one go.
    std::string many;
    // The different remainders keep the features out of step: the arrow is in stanzas 3, 10, 17
    // and so on, the Chinese character in 4, 10, 16, and the opening quote in 6, 19 and 32. Small
    // pieces thus meet them in varying combinations.
    for (int k = 0; k < 40; ++k) {
        many += "Title: t" + std::to_string(k) + (k % 7 == 3 ? " \xE2\x86\x92" : "") + (k % 6 == 4 ? " \xE4\xB8\xAD" : "") + (k % 13 == 6 ? " \xE2\x80\x9C" : "") +
                "\nBody: b\n more " + std::to_string(k % 5) + "\n";
        // Stanzas 5, 16, 27 and 38 carry a name that is no field, but there are just two such
        // names, Extra1 and Extra0. With one warning for characters lost and one for characters
        // changed, this makes the 4 warnings of the first case.
        if (k % 11 == 5) many += "Extra" + std::to_string(k % 2) + ": x\n";
        // Three spellings of the gap between stanzas; a line of blanks and tabs counts as blank
        // too. The code that cuts the pieces must know a blank line by the same rule as the code
        // that ends a record, or a piece would end inside a stanza.
        many += k % 3 == 0 ? " \t\r\n" : k % 3 == 1 ? "\n\n" : "\t\n";
    }
    // In the strict case the first characters outside the code page come in stanzas 3 and 4,
    // before the first unknown name in stanza 5. The error thus comes before there is anything to
    // warn about, hence 0 warnings.
    const struct {
        const char* name;
        std::string text;
        bool strict;
        size_t warnings;  // of reading in one go
        bool fails;
    } cases[] = {
        {"many stanzas", many, false, 4, false},
        {"a blank and carriage returns do not end a stanza", "Title: a\n \r\r\nBody: b\n\nTitle: c\n", false, 0, false},
        {"a continuation after a blank line", many + "Title: x\n\n continued\n" + many, false, 2, true},
        {"a line without a colon part way", many + "no colon\n" + many, false, 2, true},
        {"strict code page 437 stops at the first character it lacks", many, true, 0, true},
        {"no line feed at the end", many + "Title: last", false, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("in.txt"), c.text);
        auto read = [&](unsigned threads, size_t piece_bytes, std::vector<std::string>& warnings, std::string& err) {
            DbDefinition d = three_fields();
            d.threads = threads;
            d.piece_bytes = piece_bytes;
            d.strict_cp437 = c.strict;
            return read_all(dir.file("in.txt"), InputFormat::Tagged, d, &err, &warnings);
        };
        std::vector<std::string> want_warnings;
        std::string want_err;
        // One thread with piece size 0 gives the reference. The two checks that follow pin the
        // reference itself, since the comparisons further down would also pass if both ways of
        // reading went wrong alike.
        const auto want = read(1, 0, want_warnings, want_err);
        EXPECT_EQ(want_warnings.size(), c.warnings);
        EXPECT_EQ(!want_err.empty(), c.fails) << want_err;
        // Pieces of 1 and 7 bytes are shorter than a stanza, so they have to be carried on to the
        // next blank line. The size_t braces give the pairs one type, which the initializer list
        // needs.
        for (const auto& [threads, piece] : {std::pair{1u, size_t{1}}, std::pair{4u, size_t{1}}, std::pair{4u, size_t{7}},
                                             std::pair{6u, size_t{64}}, std::pair{3u, size_t{0}}}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, pieces of " + std::to_string(piece));
            std::vector<std::string> warnings;
            std::string err;
            const auto got = read(threads, piece, warnings, err);
            // This has to be an ASSERT: with fewer records than wanted, the loop below would index
            // past the end of got.
            ASSERT_EQ(got.size(), want.size());
            for (size_t k = 0; k < want.size(); ++k) {
                EXPECT_EQ(got[k].fields, want[k].fields) << k;
                EXPECT_EQ(got[k].origin, want[k].origin) << k;
            }
            EXPECT_EQ(warnings, want_warnings);
            EXPECT_EQ(err, want_err);
        }
    }
}

TEST(Limits, ARecordWhoseInputNeverEndsStopsAtTheCapNamingItsLine) {
    // The cap is set low so that the inputs stay small; each input has a good record, then
    // one that passes the cap (no blank line, an open quote, no line feed), then more. The
    // error shows the reader stopped gathering there; just under the cap a record reads.
    constexpr size_t kCap = 4096;
    // over passes the cap by one byte on its own; under leaves 100 bytes for the field name,
    // quotes and braces, which count as input too.
    const std::string over(kCap + 1, 'x'), under(kCap - 100, 'x');
    std::string stanza_lines;  // many short lines, no blank line between them
    // The lines are about ten bytes long and pass 4096 just in sum, so the cap has to be applied
    // to the whole stanza and not to a line.
    for (size_t k = 0; stanza_lines.size() <= kCap; ++k) stanza_lines += "Body: " + std::to_string(k) + "\n";
    const auto b64 = buildertest::dictd_b64;
    struct Case {
        const char* name;
        InputFormat format;
        const char* file;
        std::string text;
        const char* expect;  // in the error, after the directory; "" when the input reads
        size_t records;      // read before the error (or in all)
    };
    const Case cases[] = {
        {"tagged text, one long line", InputFormat::Tagged, "in.txt", "Title: a\n\nTitle: b\nBody: " + over + "\n\nTitle: c\n",
         "in.txt:3: expected a record of at most 4096 bytes of input (records end at a blank line)", 1},
        {"tagged text, many lines without a blank one", InputFormat::Tagged, "in.txt", "Title: a\n\n\n" + stanza_lines + "more",
         "in.txt:4: expected a record of at most 4096 bytes of input", 1},
        {"tagged text, the last stanza", InputFormat::Tagged, "in.txt", "Title: a\n\n" + stanza_lines,
         "in.txt:3: expected a record of at most 4096 bytes of input", 1},
        {"tagged text, a malformed line before the cap", InputFormat::Tagged, "in.txt",
         "Title: a\n\nTitle: b\nno colon\n" + stanza_lines, "in.txt:4: expected \"Field: value\"", 1},
        {"tagged text under the cap", InputFormat::Tagged, "in.txt", "Title: a\n\nBody: " + under + "\n", "", 2},
        {"CSV, a quote left open", InputFormat::Csv, "in.csv", "Title,Body\na,b\nc,\"" + over + "\nd,e\n",
         "in.csv:3: expected a row of at most 4096 bytes of input; is a quote left open?", 1},
        {"CSV, a long row", InputFormat::Csv, "in.csv", "Title,Body\na,b\nc," + over + "\n",
         "in.csv:3: expected a row of at most 4096 bytes of input", 1},
        {"CSV, the header row", InputFormat::Csv, "in.csv", "Title,\"Body" + over, "in.csv:1: expected a row of at most 4096", 0},
        {"CSV under the cap", InputFormat::Csv, "in.csv", "Title,Body\na,\"" + under + "\"\n", "", 1},
        {"JSON Lines, no line feed", InputFormat::Jsonl, "in.jsonl", "{\"Title\": \"a\"}\n\n{\"Body\": \"" + over,
         "in.jsonl:3: expected a line of at most 4096 bytes of input (one JSON object per line)", 1},
        {"JSON Lines under the cap", InputFormat::Jsonl, "in.jsonl", "{\"Body\": \"" + under + "\"}\n", "", 1},
        {"dictd, an index line", InputFormat::Dictd, "d.index", "a\tA\tB\n" + over,
         "d.index:2: expected a line of at most 4096 bytes of input", 0},
        {"dictd, an entry", InputFormat::Dictd, "d.index", "a\tA\tB\nb\tB\t" + b64(kCap + 1) + "\n",
         "d.index:2: the entry is 4097 bytes long; expected an entry of at most 4096 bytes of input", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file(c.file), c.text);
        // The file holds 4102 bytes, so the entry of 4097 bytes at offset 1 lies inside it. It is
        // the cap that refuses the entry, not the end of the file.
        if (c.format == InputFormat::Dictd) write_file(dir.file("d.dict"), "a\n\n " + std::string(kCap + 1, 'y') + "\n");
        // Tagged text read in small pieces (the stanza spans several reads, and the reading
        // of pieces stops it) and in one (reading the stanza stops it).
        for (const size_t piece : {size_t{512}, size_t{0}}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            DbDefinition d = three_fields();
            if (c.format == InputFormat::Dictd) d.fields = {{"Headword", 0, 'A', "", false}, {"Text", 0, 'A', "", false}};
            d.record_input_bytes = kCap;
            d.piece_bytes = piece;
            std::string err;
            const auto recs = read_all(dir.file(c.file), c.format, d, &err);
            // For a case that reads, the expected text is empty and find returns 0, so this check
            // passes whatever err holds. The next one then demands that err is empty.
            EXPECT_NE(err.find(*c.expect ? dir.str() + "/" + c.expect : ""), std::string::npos) << err;
            EXPECT_EQ(err.empty(), !*c.expect) << err;
            EXPECT_EQ(recs.size(), c.records);
        }
    }
}

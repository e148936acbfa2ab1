// Inferred definitions: every value of a CSV, tagged or dictd input reaches its field, and
// what `infer` writes builds the same database through a definition file. Failed builds
// leave nothing behind; text is converted to code page 437 capitals and transliterated.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "formats/config.h"
#include "formats/utf8text.h"
#include "platform/unicode_text.h"

using namespace dkbuild;
using buildertest::TempDir;
using buildertest::read_file;
using buildertest::write_file;

namespace {

struct Built {
    BuildResult result;
    std::vector<std::string> warnings;  // the importers' and the build's
};

// Builds INPUT into DIR as `delvekit-build build` does: with the given definition, or
// the inferred one.
Built build_file(const std::string& input, const std::string& dir, const DbDefinition* given = nullptr,
                 bool cut_long_fields = false) {
    Built b;
    // The format comes from the file name, and the result is dereferenced without a check. Callers
    // must use names that input_format_for knows; those in these tests end in .csv, .txt and
    // .index.
    const InputFormat fmt = *input_format_for(input);
    DbDefinition def;
    if (given) def = *given;
    else {
        // EXPECT stands here because the ASSERT macros return without a value and do not compile
        // in a function that returns one. A failed inference is recorded, and the build then goes
        // on with whatever dr.def holds.
        const DefinitionResult dr = infer_definition(input, fmt);
        EXPECT_TRUE(dr.ok) << dr.error;
        def = dr.def;
    }
    // The parameter also overrides the setting of a given definition.
    def.cut_long_fields = cut_long_fields;
    std::string err;
    // The callback writes to b for as long as the build draws records from the reader, so b has to
    // outlive it. The importer's warnings come first in the list, and the build's own are appended
    // after it has ended.
    auto in = open_input(input, fmt, def, &err, [&](const std::string& w) { b.warnings.push_back(w); });
    EXPECT_TRUE(in) << err;
    b.result = build_database_stream(def, in, dir);
    b.warnings.insert(b.warnings.end(), b.result.warnings.begin(), b.result.warnings.end());
    return b;
}

// The terms of every index of a built database, "INDEX:TERM" each.
std::vector<std::string> all_terms(const std::string& cfg, const std::string& dir) {
    DbReader r;
    std::string err;
    EXPECT_TRUE(r.open(cfg, dir, &err)) << err;
    std::vector<std::string> out;
    // value_or returns the vector itself, which the range loop keeps alive to its end. An index
    // whose terms cannot be read adds nothing, so a caller sees the failure as a missing term.
    for (size_t k = 0; k < r.config().indexes.size(); ++k)
        for (const auto& t : r.terms(k).value_or(std::vector<TermEntry>{})) out.push_back(r.config().indexes[k].name + ":" + t.term);
    return out;
}

// The match is exact, so callers write out the blanks in front of a number, as in "YEAR:   1990".
bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// infer -> definition text -> parse -> build gives the same files as building without one.
void expect_definition_round_trip(const std::string& input, const TempDir& dir) {
    // Both builds write below the given directory, so a caller must leave the names direct and via
    // unused. An ASSERT that fails in here ends this function but not the calling test.
    const DefinitionResult inferred = infer_definition(input, *input_format_for(input));
    ASSERT_TRUE(inferred.ok) << inferred.error;
    const DefinitionResult parsed = parse_definition(format_definition(inferred.def), "inferred.def");
    ASSERT_TRUE(parsed.ok) << parsed.error << "\n" << format_definition(inferred.def);
    const Built direct = build_file(input, dir.file("direct"));
    const Built via_def = build_file(input, dir.file("via"), &parsed.def);
    ASSERT_TRUE(direct.result.ok) << direct.result.error;
    ASSERT_TRUE(via_def.result.ok) << via_def.result.error;
    // Comparing six files byte for byte works because their content depends on the input and the
    // definition alone. A time stamp or the output directory written into one of them would make
    // this fail.
    const DbFileNames n = database_file_names(inferred.def.base);
    for (const std::string& f : {n.cfg, n.postings, n.level2, n.level3, n.records, n.help})
        EXPECT_EQ(read_file(dir.file("direct/" + f)), read_file(dir.file("via/" + f))) << f;
}

}  // namespace

TEST(Infer, LongColumnNamesKeepEveryValueUnderUniqueCutNames) {
    TempDir dir;
    write_file(dir.file("books.csv"),
          "book title text here,publication_year,publication_ye\n"
          "Brighton Rock,1938,x\nHeart of Darkness,1899,y\n");
    const DefinitionResult dr = infer_definition(dir.file("books.csv"), InputFormat::Csv);
    ASSERT_TRUE(dr.ok) << dr.error;
    ASSERT_EQ(dr.def.fields.size(), 3u);
    // Cut to 11 characters, so that a blank follows the name in the 12 the output shows.
    EXPECT_EQ(dr.def.fields[0].name, "book title");
    // The source keeps the whole column name because the importer looks for it in the header,
    // where the cut name does not occur.
    EXPECT_EQ(dr.def.fields[0].source, "book title text here");
    EXPECT_EQ(dr.def.fields[0].full_name, "book title text here");
    // "publication_year" and "publication_ye" both cut to "publication". The first keeps it, and
    // the second gives up its last letter for a digit, "publicatio2", which is again 11 characters
    // long.
    EXPECT_EQ(dr.def.fields[1].name, "publication");
    EXPECT_EQ(dr.def.fields[1].source, "publication_year");
    EXPECT_EQ(dr.def.fields[2].name, "publicatio2");
    EXPECT_EQ(dr.def.fields[2].source, "publication_ye");
    EXPECT_EQ(dr.def.fields[2].full_name, "publication_ye");
    const std::string text = format_definition(dr.def);
    EXPECT_NE(text.find("Field: book title\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Source: book title text here\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Full-Name: book title text here\n"), std::string::npos) << text;

    const Built b = build_file(dir.file("books.csv"), dir.file("db"));
    ASSERT_TRUE(b.result.ok) << b.result.error;
    // front() is evaluated just when the check fails, and then the list has an element; on an
    // empty vector the call would be undefined.
    EXPECT_TRUE(b.warnings.empty()) << b.warnings.front();
    const auto terms = all_terms(b.result.cfg_path, dir.file("db"));
    // X is a value of the third column, whose cut name collided with the second; it shows that the
    // column kept a field of its own. The years carry three blanks in front.
    for (const char* t : {"ALL WORDS:BRIGHTON", "ALL WORDS:DARKNESS", "ALL WORDS:X", "BOOK TITLE:HEART OF DARKNESS",
                          "PUBLICATION:   1899", "PUBLICATION:   1938"})
        EXPECT_TRUE(has(terms, t)) << t;
    // The full names stand at the end of the field lines, where the program skips them.
    DbReader r;
    std::string err;
    ASSERT_TRUE(r.open(b.result.cfg_path, dir.file("db"), &err)) << err;
    const auto cfg = dk::fmt::ParseConfig(read_file(b.result.cfg_path));
    ASSERT_TRUE(cfg.ok());
    ASSERT_EQ(cfg.file.fields.size(), 3u);
    EXPECT_EQ(cfg.file.fields[0].name, "book title");
    EXPECT_EQ(cfg.file.fields[0].full_name, "book title text here");
    EXPECT_EQ(cfg.file.fields[1].full_name, "publication_year");
    expect_definition_round_trip(dir.file("books.csv"), dir);
}

// Names in scripts of two bytes and of double-width characters: cut between characters, to
// characters and cells; the browse heading's columns padded by cells.
TEST(Infer, NamesOfAnyScriptAreCutByCharactersAndCells) {
    TempDir dir;
    const std::string wide = "\xE8\xA6\x8B\xE5\x87\xBA\xE3\x81\x97\xE8\xAA\x9E\xE5\x8F\xA5\xE9\x9B\x86\xE5\x90\x88";  // 見出し語句集合
    const std::string greek = "A\xCF\x80\xCE\xB5\xCF\x81\xCE\xB9\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAE\xCE\xBA\xCE\xB5\xCE\xB9\xCE\xBC\xCE\xAD\xCE\xBD\xCE\xBF\xCF\x85";  // Aπεριγραφήκειμένου
    write_file(dir.file("w.csv"), wide + "," + greek + "\n\xE6\x9D\xB1,\xCE\xB1\n");
    const DefinitionResult dr = infer_definition(dir.file("w.csv"), InputFormat::Csv);
    ASSERT_TRUE(dr.ok) << dr.error;
    ASSERT_EQ(dr.def.fields.size(), 2u);
    // A name may take 11 cells. Five wide characters fill 10, and a sixth would make 12; at three
    // bytes each, five are 15 bytes.
    EXPECT_EQ(dr.def.fields[0].name, wide.substr(0, 15));   // 5 characters, 10 cells
    // These letters take one cell each, so 11 of them fit: the letter A with one byte and ten
    // Greek letters with two bytes each make 21.
    EXPECT_EQ(dr.def.fields[1].name, greek.substr(0, 21));  // 11 characters
    DbDefinition def = dr.def;
    // The encoding of the database and the form used for its words are separate settings and have
    // to agree. Both become UTF-8 here, as the wide characters have no form in code page 437.
    def.encoding = Encoding::Utf8;
    def.word_rule.form = dk::words::TextForm::Utf8;
    const Built b = build_file(dir.file("w.csv"), dir.file("db"), &def);
    ASSERT_TRUE(b.result.ok) << b.result.error;
    const auto cfg = dk::fmt::ParseConfig(read_file(b.result.cfg_path));
    ASSERT_TRUE(cfg.ok()) << cfg.error->text;
    for (const auto& ix : cfg.file.indexes)  // never cut inside a character
        EXPECT_EQ(dk::fmt::FirstInvalidUtf8(ix.name), std::string::npos) << ix.name;
    // Two columns of 39 cells: the second heading starts at cell 39 of the heading.
    ASSERT_EQ(cfg.file.formats.size(), 1u);
    const std::string heading = cfg.file.formats[0].heading.substr(2);
    // The second name starts with the ASCII letter A, a byte that cannot occur inside a longer
    // UTF-8 sequence, so find stops at the start of the second column. Padding that counted bytes
    // would come out too short, since a wide character has three bytes but takes two cells.
    const size_t second = heading.find('A');
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(plat::display_width(heading.substr(0, second), plat::TextForm::Utf8), 39) << heading;
}

TEST(Infer, ColumnsOfOneNameStayApart) {
    TempDir dir;
    write_file(dir.file("notes.csv"), "Title,Notes,Notes,notes\nA,first,second,third\n");
    const DefinitionResult dr = infer_definition(dir.file("notes.csv"), InputFormat::Csv);
    ASSERT_TRUE(dr.ok) << dr.error;
    ASSERT_EQ(dr.def.fields.size(), 4u);
    // The third name differs from the first in case alone and still gets a number, so uniqueness
    // ignores case while the spelling of the header is kept.
    EXPECT_EQ(dr.def.fields[1].name, "Notes");
    EXPECT_EQ(dr.def.fields[2].name, "Notes 2");
    EXPECT_EQ(dr.def.fields[3].name, "notes 3");
    const Built b = build_file(dir.file("notes.csv"), dir.file("db"));
    ASSERT_TRUE(b.result.ok) << b.result.error;
    DbReader r;
    std::string err;
    ASSERT_TRUE(r.open(b.result.cfg_path, dir.file("db"), &err)) << err;
    const auto terms = r.terms(0);
    ASSERT_TRUE(terms && !terms->empty());
    // The input has a single record, so the first posting of whichever term sorts first leads to
    // it. The record then shows that the three columns of one name went to three fields, in the
    // order of the header.
    const auto posts = r.postings(0, terms->front());
    ASSERT_TRUE(posts && !posts->empty());
    const auto rec = r.record(posts->front().record_addr, posts->front().record_len);
    ASSERT_TRUE(rec);
    EXPECT_EQ(*rec, (std::vector<std::pair<int, std::string>>{{0, "A"}, {1, "first"}, {2, "second"}, {3, "third"}}));
    expect_definition_round_trip(dir.file("notes.csv"), dir);
}

TEST(Infer, TheDelimiterIsFoundFromTheHeaderOrGiven) {
    struct Case {
        const char* text;
        char given;
        size_t columns;
    };
    // A given delimiter of 0 leaves the choice to the reader. In the last case the comma is
    // forced, and the semicolons stay inside the values. csv_header and infer_definition must come
    // to the same number of columns.
    const Case cases[] = {
        {"a,b;c\n1,2;3\n", 0, 2},           // the most frequent one wins
        {"a;b;c\n1;\"2;x\";3\n", 0, 3},     // quoted delimiters do not count
        {"a\tb\tc\n1\t2\t3\n", 0, 3},
        {"a|b\n1|2\n", 0, 2},
        {"single\nvalue\n", 0, 1},
        {"a;b,c\n1;2,3\n", ',', 2},         // --delimiter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        write_file(dir.file("in.csv"), c.text);
        std::string err;
        const auto header = csv_header(dir.file("in.csv"), c.given, &err);
        ASSERT_TRUE(header) << err;
        EXPECT_EQ(header->size(), c.columns);
        const DefinitionResult dr = infer_definition(dir.file("in.csv"), InputFormat::Csv, c.given);
        ASSERT_TRUE(dr.ok) << dr.error;
        EXPECT_EQ(dr.def.fields.size(), c.columns);
    }
    TempDir dir;
    // No delimiter is passed on this path, so the build has to find the semicolon through
    // inference and use it again when it reads the rows.
    write_file(dir.file("semi.csv"), "Title;Year\nCaf\xC3\xA9 society;1990\nOther;2000\n");
    const Built b = build_file(dir.file("semi.csv"), dir.file("db"));
    ASSERT_TRUE(b.result.ok) << b.result.error;
    const auto terms = all_terms(b.result.cfg_path, dir.file("db"));
    EXPECT_TRUE(has(terms, "ALL WORDS:SOCIETY"));
    EXPECT_TRUE(has(terms, "YEAR:   1990"));
}

TEST(Infer, NamesWithCommasQuotesAndControlBytesSurviveTheDefinitionFile) {
    TempDir dir;
    // The comma and the quotes belong to the column names. A definition file that did not protect
    // them would read back as other names, and the two builds would differ.
    write_file(dir.file("odd.csv"), "\"Title, Sub\",\"Say \"\"hi\"\"\",none\nA b,c d,e f\n");
    expect_definition_round_trip(dir.file("odd.csv"), dir);
    TempDir dir2;
    // A control byte inside a name becomes a blank and one at the end is dropped: the second name
    // is "Ti tle", while the third is "Title" again. "TITLE" in the second stanza joins the same
    // field, as case does not count.
    write_file(dir2.file("tags.txt"), "Title: first\nTi\x01tle: second\nTitle\x1b: third\nNotes\x7f: n\n\nTITLE: again\n");
    const DefinitionResult dr = infer_definition(dir2.file("tags.txt"), InputFormat::Tagged);
    ASSERT_TRUE(dr.ok) << dr.error;
    ASSERT_EQ(dr.def.fields.size(), 3u);  // "Title", "Ti tle", "Notes"
    expect_definition_round_trip(dir2.file("tags.txt"), dir2);
    const Built b = build_file(dir2.file("tags.txt"), dir2.file("db"));
    ASSERT_TRUE(b.result.ok) << b.result.error;
    // No warning means that each of the altered names still found its field; the terms below show
    // the same for the values.
    EXPECT_TRUE(b.warnings.empty()) << b.warnings.front();
    const auto terms = all_terms(b.result.cfg_path, dir2.file("db"));
    for (const char* t : {"ALL WORDS:FIRST", "ALL WORDS:SECOND", "ALL WORDS:THIRD", "ALL WORDS:N", "ALL WORDS:AGAIN"})
        EXPECT_TRUE(has(terms, t)) << t;
}

TEST(Infer, ADictionaryBuildsWithoutADefinition) {
    TempDir dir;
    const std::string e1 = "Alpha\n\n   <physics> A {beta} particle.\n\n   (1999-03-04)\n";
    const std::string e2 = "gamma ray\n\n   Plain text.\n";
    gzFile gz = gzopen(dir.file("tiny.dict.dz").c_str(), "wb");
    ASSERT_TRUE(gz);
    const std::string dict = e1 + e2;
    gzwrite(gz, dict.data(), static_cast<unsigned>(dict.size()));
    gzclose(gz);
    const auto b64 = buildertest::dictd_b64;
    // The entries follow each other in the dictionary: the first has offset 0, written A, and the
    // second starts where the first ends, at e1.size().
    write_file(dir.file("tiny.index"), "alpha\tA\t" + b64(e1.size()) + "\ngamma ray\t" + b64(e1.size()) + "\t" + b64(e2.size()) + "\n");
    const DefinitionResult dr = infer_definition(dir.file("tiny.index"), InputFormat::Dictd);
    ASSERT_TRUE(dr.ok) << dr.error;
    // The base name is taken from the file name, in capitals.
    EXPECT_EQ(dr.def.base, "TINY");
    const Built b = build_file(dir.file("tiny.index"), dir.file("db"));
    ASSERT_TRUE(b.result.ok) << b.result.error;
    EXPECT_EQ(b.result.records, 2);
    const auto terms = all_terms(b.result.cfg_path, dir.file("db"));
    // "gamma ray" stands in HEADWORD as one term with its blank, while WORDS has GAMMA by itself,
    // so the words of the headword are indexed along with those of the text.
    for (const char* t : {"HEADWORD:ALPHA", "HEADWORD:GAMMA RAY", "WORDS:GAMMA", "WORDS:PARTICLE", "WORDS:PLAIN"})
        EXPECT_TRUE(has(terms, t)) << t;
    expect_definition_round_trip(dir.file("tiny.index"), dir);
}

TEST(Infer, ABuildWithNothingToIndexFailsAndLeavesNoDirectory) {
    TempDir dir;
    // The first input has rows, but with values that are empty or blank; the second has a header
    // and no rows. Both end in the same error.
    for (const char* text : {"a,b\n,\n , \n", "a,b\n"}) {
        SCOPED_TRACE(text);
        write_file(dir.file("empty.csv"), text);
        // Neither out nor out/db exists before the build, so a clean-up that removed just the
        // inner directory would be noticed.
        const Built b = build_file(dir.file("empty.csv"), dir.file("out/db"));
        EXPECT_FALSE(b.result.ok);
        EXPECT_NE(b.result.error.find("no index has a term"), std::string::npos) << b.result.error;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << "the directories the build made are gone";
    }
}

TEST(Infer, LongRecordsFailOrAreCutToFitWithAWarning) {
    TempDir dir;
    write_file(dir.file("long.txt"), "Title: short\n\nTitle: long\nText: " + std::string(50000, 'a') + "\nNotes: " +
                                    std::string(30000, 'b') + "\n");
    // The definition is given by hand so that Title alone is indexed, which leaves two terms to
    // deal with below, LONG and SHORT.
    DbDefinition def;
    def.base = "LONG";
    def.title = "Long";
    def.fields = {{"Title", 0, 'A', "", false}, {"Text", 0, 'A', "", false}, {"Notes", 0, 'A', "", false}};
    IndexDef ix;
    ix.name = "TITLE";
    ix.fields = {0};
    def.indexes = {ix};
    const Built refused = build_file(dir.file("long.txt"), dir.file("db"), &def);
    EXPECT_FALSE(refused.result.ok);
    EXPECT_NE(refused.result.error.find("long.txt:3: the record takes 80018 bytes"), std::string::npos) << refused.result.error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("db")));

    // The same input and directory are used again, with cutting allowed; this relies on the
    // refused build having left nothing there.
    const Built cut = build_file(dir.file("long.txt"), dir.file("db"), &def, true);
    ASSERT_TRUE(cut.result.ok) << cut.result.error;
    ASSERT_EQ(cut.warnings.size(), 1u);
    // The record is 80018 - 65535 = 14483 bytes too long. They are all taken from Text, the
    // longest field: 50000 - 14483 = 35517. Notes stays whole, and the record ends up at exactly
    // 65535 bytes.
    EXPECT_NE(cut.warnings[0].find("long.txt:3: the record took 80018 bytes; field \"Text\" cut from 50000 to 35517 bytes to fit 65535"), std::string::npos)
        << cut.warnings[0];
    DbReader r;
    std::string err;
    ASSERT_TRUE(r.open(cut.result.cfg_path, dir.file("db"), &err)) << err;
    const auto terms = r.terms(0);
    ASSERT_TRUE(terms && terms->size() == 2);
    const auto postings = r.postings(0, (*terms)[0]);  // LONG
    ASSERT_TRUE(postings && postings->size() == 1);
    EXPECT_LE((*postings)[0].record_len, 65535);
    const auto rec = r.record((*postings)[0].record_addr, (*postings)[0].record_len);
    ASSERT_TRUE(rec && rec->size() == 3);
    EXPECT_EQ((*postings)[0].record_len, 65535);
    EXPECT_EQ((*rec)[1].second, std::string(35517, 'a'));  // the longest field gave the bytes
    EXPECT_EQ((*rec)[2].second, std::string(30000, 'b'));
}

TEST(Cp437Text, CapitalsOfAccentedLettersAndTransliteration) {
    TempDir dir;
    write_file(dir.file("t.txt"),
          "Title: caf\xC3\xA9\n\nTitle: CAF\xC3\x89\n\nTitle: Caf\xC3\xA9 \xC3\xA9lan \xC3\xBC" "ber \xC3\xB1" "and\xC3\xBA\n\n"
          "Title: Ng\xC5\xA9g\xC4\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x82\xC3\xB3" "d\xC5\xBA\n\n"
          "Title: schwa \xC9\x99 and \xE4\xB8\xAD\n");
    const Built b = build_file(dir.file("t.txt"), dir.file("db"));
    ASSERT_TRUE(b.result.ok) << b.result.error;
    const auto terms = all_terms(b.result.cfg_path, dir.file("db"));
    // Both spellings of the word have to end in 0x90, the capital É. A term with 0x82, the small
    // é, would mean that a search in capitals misses the records typed in small letters.
    EXPECT_TRUE(has(terms, "ALL WORDS:CAF\x90"));
    EXPECT_FALSE(has(terms, "ALL WORDS:CAF\x82"));
    // Code page 437 has capitals for ñ and ü but none for ú and ó, so 0xA3 and 0xA2 stay as they
    // are in NANDU and LODZ. Letters it lacks altogether lose their marks first, as in NGUGI.
    for (const char* t : {"ALL WORDS:\x90LAN", "ALL WORDS:\x9A" "BER", "ALL WORDS:\xA5" "AND\xA3", "ALL WORDS:NGUGI",
                          "ALL WORDS:QUOTED", "ALL WORDS:L\xA2" "DZ", "TITLE:CAF\x90"})
        EXPECT_TRUE(has(terms, t)) << t;
    ASSERT_EQ(b.warnings.size(), 2u);
    EXPECT_NE(b.warnings[0].find("2 characters have no code page 437 form"), std::string::npos) << b.warnings[0];
    EXPECT_NE(b.warnings[0].find("line 9 \"\xC9\x99\" (U+0259), line 9 \"\xE4\xB8\xAD\" (U+4E2D)"), std::string::npos)
        << b.warnings[0];
    // The silent changes are named too: each character once, with what it became.
    EXPECT_NE(b.warnings[1].find("6 characters have no code page 437 form and became a near one (\"\xC5\xA9\" -> \"u\" (line 7), "
                                 "\"\xC4\xA9\" -> \"i\" (line 7), \"\xE2\x80\x9C\" -> \"\"\" (line 7)"),
              std::string::npos)
        << b.warnings[1];
}

TEST(Infer, AnInputErrorPartWayStopsEveryThreadAndLeavesNothing) {
    // The build has to stop in the same way with one thread and with six, where other threads may
    // still be at work when the reader throws.
    for (unsigned threads : {1u, 6u}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        DbDefinition def = buildertest::small_definition();
        def.threads = threads;
        long n = 0;
        const BuildResult r = build_database_stream(
            def,
            [&](Record& rec) {
                // The error comes at the 3001st call, after 3000 good records. The counter is a
                // plain long, so this source relies on calls that do not overlap. The message must
                // come back unchanged in the result.
                if (++n > 3000) throw InputError("in.txt:9001: a broken line");
                rec = buildertest::make_record({{0, "Title " + std::to_string(n)}, {3, "some words " + std::to_string(n % 97)}});
                return true;
            },
            dir.file("db"));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "in.txt:9001: a broken line");
        EXPECT_FALSE(std::filesystem::exists(dir.file("db")));
    }
}

TEST(Infer, ALineOverTheRecordCapIsRefusedNotReadWhole) {
    // Inference reads tagged text line by line: a line with no end stops at the cap.
    TempDir dir;
    // 16 << 20 is 16 MiB of the letter y, and "Body: " in front takes the line past the cap that
    // holds when none is set. No line feed follows, so a reader waiting for one would gather the
    // whole rest of the file.
    write_file(dir.file("one.txt"), "Title: a\n\nBody: " + std::string(16 << 20, 'y'));
    const DefinitionResult dr = infer_definition(dir.file("one.txt"), InputFormat::Tagged);
    // The output on failure is cut to 200 bytes, in case the message carries the long line itself.
    EXPECT_NE(dr.error.find(dir.file("one.txt") + ":3: expected a record of at most 16 MiB of input"), std::string::npos)
        << dr.error.substr(0, 200);
}

// The UTF-8 database form: the builder's choice of text form, records that keep every
// character (NFC), the configuration's marker, the checker's look at UTF-8 text, and
// delvekit-search writing the text exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include "dkbuild.h"
#include "fixture.h"
#include "formats/config.h"

using namespace dkbuild;
using buildertest::TempDir;

namespace {

// Headwords in Polish, Greek, Russian and Japanese, and a word code page 437 has.
const char* const kCsv =
    "id,headword,text\n"
    "1,\xC5\x81\xC3\xB3" "d\xC5\xBA,miasto w Polsce\n"                                  // Łódź
    "2,\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1,\xCF\x80\xCF\x8C\xCE\xBB\xCE\xB7\n"     // Αθήνα, πόλη
    "3,\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0,\xD1\x81\xD1\x82\xD0\xBE\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0\n"  // Москва, столица
    "4,\xE6\x9D\xB1\xE4\xBA\xAC,\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE9\xA6\x96\xE9\x83\xBD\n"  // 東京, 日本の首都
    "5,caf\xC3\xA9,\"two\n\nparagraphs\"\n";

// Keeps the warnings in the order they were reported, because the tests check them by index as
// well as by count.
struct Built {
    BuildResult result;
    std::vector<std::string> warnings;
};

// Infers the definition from the CSV itself, then overrides just the encoding and the accent rule,
// so that two builds of one file differ in nothing else. Failures are recorded with EXPECT because
// the ASSERT macros return without a value and cannot be used in a function that returns one.
Built build_csv(const std::string& csv_path, Encoding encoding, const std::string& out, bool keep_accents = false) {
    Built b;
    DefinitionResult dr = infer_definition(csv_path, InputFormat::Csv);
    EXPECT_TRUE(dr.ok) << dr.error;
    DbDefinition def = dr.def;
    def.encoding = encoding;
    def.word_rule.keep_accents = keep_accents;
    // The callback refers to the local b, so it may run only while this function does. The input
    // reader gets the same callback through d.warn below, which puts its warnings and the
    // builder's in one list.
    def.warn = [&b](const std::string& w) { b.warnings.push_back(w); };
    // The input is opened with the definition the builder passes in as d, not with the captured
    // def, so the reader follows whatever settings the builder has arrived at by then.
    b.result = build_database_inputs(
        def, [&](const DbDefinition& d, std::string* error) { return open_input(csv_path, InputFormat::Csv, d, error, d.warn); },
        out);
    return b;
}

// Reads the finished database back through its numeric index and returns the stored bytes of one
// field, unconverted. Fields count from 0 here: for a CSV with id, headword and text, 1 is the
// headword and 2 the text. An unreadable record is left out, so it shows as a list that is too
// short when the caller compares.
std::vector<std::string> record_values(const BuildResult& r, const std::string& dir, int field) {
    DbReader db;
    std::string err;
    EXPECT_TRUE(db.open(r.cfg_path, dir, &err)) << err;
    std::vector<std::string> out;
    // Records in the order of the numeric index ID: one term per record.
    for (size_t ix = 0; ix < db.config().indexes.size(); ++ix) {
        // Relies on the inferred definition giving the "id" column an index of type '1' named
        // "ID". With no such index the result is empty.
        if (db.config().indexes[ix].type != '1' || db.config().indexes[ix].name != "ID") continue;
        const auto terms = db.terms(ix);
        if (!terms) continue;
        for (const TermEntry& t : *terms) {
            // Looks at the first posting only, which is enough while the identifiers are unique.
            // Two records sharing an id would come back as one.
            const auto p = db.postings(ix, t);
            if (!p || p->empty()) continue;
            const auto rec = db.record((*p)[0].record_addr, (*p)[0].record_len);
            if (!rec) continue;
            for (const auto& [num, value] : *rec)
                if (num == field) out.push_back(value);
        }
    }
    return out;
}

std::vector<std::string> commands_of(const BuildResult& r) {
    std::string err;
    const auto cfg = read_config(r.cfg_path, &err);
    EXPECT_TRUE(cfg) << err;
    return cfg ? cfg->commands : std::vector<std::string>{};
}

// The status stays -1 when the command could not be started or did not exit normally, so it
// matches no exit status a test expects.
struct CommandRun {
    int status = -1;
    std::string out;
};

// Runs the command through the shell and collects its standard output only. A caller that wants
// messages too adds 2>&1, and one that compares the output exactly sends them to /dev/null.
CommandRun run(const std::string& cmd) {
    CommandRun r;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // The output is read to its end before the pipe is closed, so the command is not cut off while
    // still writing. pclose gives a wait status rather than an exit code, hence the macros.
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Callers often put a cd before the program, and a relative path is then resolved from the new
// directory, so DELVEKIT_BIN should hold an absolute path.
std::string bin(const char* program) {
    const char* dir = std::getenv("DELVEKIT_BIN");
    return std::string(dir ? dir : "build/bin") + "/" + program;
}

}  // namespace

TEST(Utf8Database, AutoKeepsEveryCharacterAndSaysSoOnce) {
    TempDir dir;
    buildertest::write_file(dir.file("words.csv"), kCsv);
    const Built b = build_csv(dir.file("words.csv"), Encoding::Auto, dir.file("db"));
    ASSERT_TRUE(b.result.ok) << b.result.error;
    EXPECT_NE(b.result.text_form_note.find("the database is UTF-8"), std::string::npos) << b.result.text_form_note;
    EXPECT_NE(b.result.text_form_note.find("words.csv:2: \"\xC5\x81\" (U+0141)"), std::string::npos) << b.result.text_form_note;
    // An empty list has no front(), but gtest evaluates the streamed message only when the check
    // fails, and then there is a warning to show.
    EXPECT_TRUE(b.warnings.empty()) << b.warnings.front();
    const auto commands = commands_of(b.result);
    EXPECT_EQ(dk::fmt::TextFormOf(commands), (dk::words::WordRule{dk::words::TextForm::Utf8, false}));
    EXPECT_EQ(record_values(b.result, dir.file("db"), 1),
              (std::vector<std::string>{"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
                                        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xE6\x9D\xB1\xE4\xBA\xAC",
                                        "caf\xC3\xA9"}));
    // The blank line inside the quoted field is stored as the single byte 0xFF. That byte never
    // occurs in valid UTF-8, so it can mark a paragraph in this form as well.
    EXPECT_EQ(record_values(b.result, dir.file("db"), 2).back(), "two\xFFparagraphs") << "paragraph marks as ever";
}

TEST(Utf8Database, AutoWritesCodePage437WhenEveryCharacterHasAForm) {
    TempDir dir;
    buildertest::write_file(dir.file("latin.csv"), "id,headword\n1,caf\xC3\xA9\n2,\xC3\xBC" "ber\n");
    const Built b = build_csv(dir.file("latin.csv"), Encoding::Auto, dir.file("db"));
    ASSERT_TRUE(b.result.ok) << b.result.error;
    EXPECT_TRUE(b.result.text_form_note.empty());
    EXPECT_EQ(dk::fmt::TextFormOf(commands_of(b.result)), dk::words::WordRule{});
    // In code page 437 "é" is 0x82 and "ü" is 0x81. The second literal is split because "b" is a
    // hex digit and would otherwise be read as part of the escape.
    EXPECT_EQ(record_values(b.result, dir.file("db"), 1), (std::vector<std::string>{"caf\x82", "\x81" "ber"}));
    // The same database as --encoding cp437 gives, byte for byte.
    const Built c = build_csv(dir.file("latin.csv"), Encoding::Cp437, dir.file("db2"));
    ASSERT_TRUE(c.result.ok) << c.result.error;
    // Both builds take the base name LATIN from the CSV's name, so they need separate directories,
    // and nothing in the files should differ because of the name.
    for (const char* f : {"LATIN.cfg", "LATIN.REC", "LATIN.PST", "LATIN.LV2", "LATIN.LV3"})
        EXPECT_EQ(buildertest::read_file(dir.file(std::string("db/") + f)), buildertest::read_file(dir.file(std::string("db2/") + f)))
            << f;
}

// Bytes that are not UTF-8 (a Latin-1 file, say) are lost in either form: they do not make
// the database UTF-8.
TEST(Utf8Database, AutoIsNotSwayedByBytesThatAreNotUtf8) {
    TempDir dir;
    // 0xE9 and 0xEF would each open a three-byte UTF-8 sequence, but a newline and a "v" follow
    // instead of continuation bytes, so both are invalid.
    buildertest::write_file(dir.file("latin1.csv"), "id,headword\n1,caf\xE9\n2,na\xEFve\n");
    const Built b = build_csv(dir.file("latin1.csv"), Encoding::Auto, dir.file("db"));
    ASSERT_TRUE(b.result.ok) << b.result.error;
    EXPECT_TRUE(b.result.text_form_note.empty()) << b.result.text_form_note;
    EXPECT_EQ(dk::fmt::TextFormOf(commands_of(b.result)), dk::words::WordRule{});
    // The two lost bytes are counted in one warning, not reported one by one.
    ASSERT_EQ(b.warnings.size(), 1u);
    EXPECT_NE(b.warnings[0].find("2 characters have no code page 437 form and became \"?\""), std::string::npos) << b.warnings[0];
}

TEST(Utf8Database, ChosenFormsAndTheirWarnings) {
    TempDir dir;
    // "ø" and "ã" have no code page 437 form; "e" with a combining acute is "é" in NFC (in
    // either form); 0xFF is no UTF-8.
    buildertest::write_file(dir.file("w.csv"), "id,headword\n1,\xC3\xB8re\n2,s\xC3\xA3o\n3,cafe\xCC\x81\n4,bad\xFF\n");
    const Built cp = build_csv(dir.file("w.csv"), Encoding::Cp437, dir.file("cp"));
    ASSERT_TRUE(cp.result.ok) << cp.result.error;
    // Shows three outcomes side by side: a near letter for "ø" and "ã", the exact byte 0x82 once
    // "e" and its accent are composed, and "?" for the byte that is no character at all.
    EXPECT_EQ(record_values(cp.result, dir.file("cp"), 1), (std::vector<std::string>{"ore", "sao", "caf\x82", "bad?"}));
    // Characters that became "?" and characters that became a near letter are reported separately,
    // in that order. The composed "é" lost nothing and appears in neither.
    ASSERT_EQ(cp.warnings.size(), 2u);
    EXPECT_NE(cp.warnings[0].find("1 character has no code page 437 form and became \"?\" (line 5 an invalid UTF-8 byte)"),
              std::string::npos)
        << cp.warnings[0];
    EXPECT_NE(cp.warnings[1].find("2 characters have no code page 437 form and became a near one (\"\xC3\xB8\" -> \"o\" (line 2), "
                                  "\"\xC3\xA3\" -> \"a\" (line 3)); --encoding utf-8 keeps them"),
              std::string::npos)
        << cp.warnings[1];

    const Built u = build_csv(dir.file("w.csv"), Encoding::Utf8, dir.file("u"), true);
    ASSERT_TRUE(u.result.ok) << u.result.error;
    // The note explains a form that Auto settled on, so it stays empty when the caller names the
    // form.
    EXPECT_TRUE(u.result.text_form_note.empty()) << "chosen, not found";
    // The invalid byte becomes U+FFFD, which is EF BF BD in UTF-8, where code page 437 had "?".
    // "ø" and "ã" are now kept, so the single warning below is about that byte alone.
    EXPECT_EQ(record_values(u.result, dir.file("u"), 1),
              (std::vector<std::string>{"\xC3\xB8re", "s\xC3\xA3o", "caf\xC3\xA9", "bad\xEF\xBF\xBD"}));
    ASSERT_EQ(u.warnings.size(), 1u);
    EXPECT_NE(u.warnings[0].find("1 byte is not UTF-8 and became U+FFFD (line 5 an invalid UTF-8 byte)"), std::string::npos)
        << u.warnings[0];
    EXPECT_EQ(dk::fmt::TextFormOf(commands_of(u.result)), (dk::words::WordRule{dk::words::TextForm::Utf8, true}));
}

TEST(Utf8Database, DefinitionKeysAndCommands) {
    const DefinitionResult d = parse_definition(
        "Database: X\nTitle: T\nEncoding: utf-8\nAccents: keep\n\nField: A\n\nIndex: A\nFields: A\n", "x.def");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.def.encoding, Encoding::Utf8);
    EXPECT_TRUE(d.def.word_rule.keep_accents);
    // Writes the parsed definition out and parses it again: a key that format_definition dropped
    // would come back as its default and fail the checks below.
    const DefinitionResult back = parse_definition(format_definition(d.def), "y.def");
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.def.encoding, Encoding::Utf8);
    EXPECT_TRUE(back.def.word_rule.keep_accents);
    EXPECT_EQ(parse_definition("Database: X\nTitle: T\n\nField: A\n\nIndex: A\nFields: A\n", "z.def").def.encoding, Encoding::Auto);
    EXPECT_FALSE(parse_definition("Database: X\nEncoding: latin1\n\nField: A\n\nIndex: A\nFields: A\n", "w.def").ok);
    DbDefinition marked = d.def;
    // The text form is set by the Encoding key, so the marker is refused as a command of the
    // definition's own, even here, where it agrees with the encoding.
    marked.commands = {"/E=UTF-8"};
    EXPECT_NE(validate_definition(marked).find("marks the text form"), std::string::npos);
}

TEST(Utf8Database, CheckerReportsTextThatIsNotUtf8) {
    DbDefinition def;
    def.title = "T";
    def.base = "U8";
    // This definition goes to the fixture's build_db instead of through an input file, so the text
    // form is set directly on the word rule.
    def.word_rule.form = dk::words::TextForm::Utf8;
    def.fields = {{"ID", 4, 'N', ""}, {"Text", 0, 'A', ""}};
    IndexDef ids;
    ids.name = "ID";
    ids.type = '1';
    ids.fields = {0};
    ids.mode = TermMode::Number;
    def.indexes = {ids};
    def.formats = {{"ID", {{1, 0, 4}}}};
    // The 0xFF between the two Greek letters is a paragraph mark, and the checker must not count
    // it as a byte that is not UTF-8.
    const auto sound = buildertest::build_db(def, {buildertest::make_record({{0, "1"}, {1, "\xCE\xB1\xFF\xCE\xB2"}})});
    const CheckReport ok = check_database(sound->cfg, sound->dir.str());
    // ok(true) is the strict form, which notes can fail as well as problems, so the message falls
    // back to the first note when there is no problem.
    EXPECT_TRUE(ok.ok(true)) << (ok.problems.empty() ? ok.notes.front() : ok.problems.front());

    // The second record ends in 0xCE, a lead byte with nothing after it. The third is valid UTF-8
    // but holds "e" and a combining accent uncomposed, which is only worth a note.
    const auto damaged = buildertest::build_db(
        def, {buildertest::make_record({{0, "1"}, {1, "ok"}}), buildertest::make_record({{0, "2"}, {1, "bad \xCE"}}),
              buildertest::make_record({{0, "3"}, {1, "e\xCC\x81"}})});
    const CheckReport r = check_database(damaged->cfg, damaged->dir.str());
    ASSERT_EQ(r.problems.size(), 1u);
    // The field is counted from 1, so the text is field 2, while the byte is counted from 0: "bad
    // " fills bytes 0 to 3 and the stray lead byte is byte 4.
    EXPECT_NE(r.problems[0].find("1 record fields hold bytes that are not UTF-8, which the program shows as U+FFFD (the first: "
                                 "the record at 13, field 2, byte 4)"),
              std::string::npos)
        << r.problems[0];
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("1 record fields are not in NFC"), std::string::npos) << r.notes[0];
}

// As a new user would: a CSV in four scripts built without a definition, its records
// written by delvekit-search exactly as the input holds them.
TEST(Utf8Database, BuildAndSearchWriteTheTextExactly) {
    TempDir dir;
    buildertest::write_file(dir.file("words.csv"), kCsv);
    const CommandRun build = run("cd " + dir.str() + " && " + bin("delvekit-build") + " build words.csv -o db --quiet 2>&1");
    ASSERT_EQ(build.status, 0) << build.out;
    // The note about the text form is expected even with --quiet.
    EXPECT_NE(build.out.find("delvekit-build: the database is UTF-8, since"), std::string::npos) << build.out;
    const CommandRun json =
        run("cd " + dir.str() + "/db && " + bin("delvekit-search") + " WORDS E=. --query 'ID>=1' --format json --output - 2>/dev/null");
    ASSERT_EQ(json.status, 0) << json.out;
    // The paragraph mark comes out as one escaped newline, though the input had two newlines
    // there.
    EXPECT_EQ(json.out,
              "{\"id\": \"1\", \"headword\": \"\xC5\x81\xC3\xB3" "d\xC5\xBA\", \"text\": \"miasto w Polsce\"}\n"
              "{\"id\": \"2\", \"headword\": \"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1\", \"text\": \"\xCF\x80\xCF\x8C\xCE\xBB\xCE\xB7\"}\n"
              "{\"id\": \"3\", \"headword\": \"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\", \"text\": "
              "\"\xD1\x81\xD1\x82\xD0\xBE\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0\"}\n"
              "{\"id\": \"4\", \"headword\": \"\xE6\x9D\xB1\xE4\xBA\xAC\", \"text\": \"\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE9\xA6\x96\xE9\x83\xBD\"}\n"
              "{\"id\": \"5\", \"headword\": \"caf\xC3\xA9\", \"text\": \"two\\nparagraphs\"}\n");
    // Typed text in any script finds its records; the checker finds the database sound.
    const std::string search = "cd " + dir.str() + "/db && " + bin("delvekit-search") + " WORDS E=. ";
    // The queries differ from the stored words in case or accents: "москва" finds "Москва",
    // "αθηνα" finds "Αθήνα" and CAFE finds "café". This works because accents are dropped from
    // index terms unless the definition keeps them.
    for (const char* query : {"'\"ALL WORDS\"=\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0'",  // москва
                              "'\"ALL WORDS\"=\xC5\x82\xC3\xB3" "d\xC5\xBA'",                     // łódź
                              "'\"ALL WORDS\"=\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1'",         // αθηνα
                              "'HEADWORD=\xE6\x9D\xB1\xE4\xBA\xAC'", "'HEADWORD=CAFE'"}) {
        const CommandRun hits = run(search + "--query " + query + " 2>&1");
        EXPECT_EQ(hits.status, 0) << query << ": " << hits.out;
        EXPECT_EQ(hits.out, "1\n") << query;
    }
    // A usage error points at the character, counted in characters.
    const CommandRun bad = run(search + "--query '\"ALL WORDS\"=\xD0\xBC\xD0\xBE\xD1\x81 ADJ0 X' 2>&1");
    EXPECT_EQ(bad.status, 2) << bad.out;
    // The quoted index name and "=" take 12 characters, the three Cyrillic letters 3 and the space
    // 1, so ADJ0 starts at character 17. Counted in bytes it would be 20.
    EXPECT_NE(bad.out.find("at character 17:"), std::string::npos) << bad.out;  // ADJ0, after 16 characters
    const CommandRun check = run(bin("delvekit-build") + " check " + dir.str() + "/db/WORDS.cfg --strict 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
    // The text layout is UTF-8 too, for a UTF-8 database.
    const CommandRun text = run("cd " + dir.str() + "/db && " + bin("delvekit-search") + " WORDS E=. --query 'ID=4' --output - 2>/dev/null");
    ASSERT_EQ(text.status, 0) << text.out;
    // Names are padded to 12 cells, lines end in CR LF, and an empty line closes the record.
    EXPECT_EQ(text.out, "id          4\r\nheadword    \xE6\x9D\xB1\xE4\xBA\xAC\r\ntext        "
                        "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE9\xA6\x96\xE9\x83\xBD\r\n\r\n");
}

// The title, field and index names of a UTF-8 database are UTF-8 in its configuration and
// in every output: JSON keys, the TSV header, the text layout's names (12 cells).
TEST(Utf8Database, NamesAndTitleStayUtf8) {
    TempDir dir;
    // λήμμα, κείμενο περιγραφή (17 characters: cut to 11 in the configuration)
    buildertest::write_file(dir.file("g.csv"),
                            "\xCE\xBB\xCE\xAE\xCE\xBC\xCE\xBC\xCE\xB1,\xCE\xBA\xCE\xB5\xCE\xAF\xCE\xBC\xCE\xB5\xCE\xBD\xCE\xBF "
                            "\xCF\x80\xCE\xB5\xCF\x81\xCE\xB9\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAE\n"
                            "\xCF\x83\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9,\xE6\x9D\xB1\xE4\xBA\xAC\n");
    const CommandRun build = run("cd " + dir.str() + " && " + bin("delvekit-build") +
                                 " build g.csv -o db --quiet --title '\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1' 2>&1");
    ASSERT_EQ(build.status, 0) << build.out;
    std::string err;
    const auto cfg = read_config(dir.str() + "/db/G.cfg", &err);
    ASSERT_TRUE(cfg) << err;
    EXPECT_EQ(cfg->title, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1");
    ASSERT_EQ(cfg->fields.size(), 2u);
    EXPECT_EQ(cfg->fields[0].name, "\xCE\xBB\xCE\xAE\xCE\xBC\xCE\xBC\xCE\xB1");
    // The index name and the word are typed without accents, and the name in capitals, yet must
    // match the accented lower-case forms in the database.
    const std::string search = "cd " + dir.str() + "/db && " + bin("delvekit-search") + " G E=. --query '\xCE\x9B\xCE\x97\xCE\x9C\xCE\x9C\xCE\x91=\xCF\x83\xCF\x80\xCE\xB9\xCF\x84\xCE\xB9' --output - ";
    const std::string lemma = "\xCE\xBB\xCE\xAE\xCE\xBC\xCE\xBC\xCE\xB1";
    const std::string text = "\xCE\xBA\xCE\xB5\xCE\xAF\xCE\xBC\xCE\xB5\xCE\xBD\xCE\xBF \xCF\x80\xCE\xB5\xCF\x81\xCE\xB9\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAE";
    const std::string spiti = "\xCF\x83\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9", tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";
    const CommandRun json = run(search + "--format json 2>&1");
    // The leading 1 is the hit count. It goes to standard error when the records go to standard
    // output, and 2>&1 brings it in here. The JSON key is the full 17-character column name, not
    // the shortened one.
    EXPECT_EQ(json.out, "1\n{\"" + lemma + "\": \"" + spiti + "\", \"" + text + "\": \"" + tokyo + "\"}\n");
    const CommandRun tsv = run(search + "--format tsv 2>&1");
    EXPECT_EQ(tsv.out, "1\n" + lemma + "\t" + text + "\n" + spiti + "\t" + tokyo + "\n");
    const CommandRun layout = run(search + "2>&1");
    // Padding goes by characters, not bytes: the first name has 5 characters and gets 7 spaces.
    // The second is cut to 11 characters, which are 21 bytes (7 letters of 2 bytes, a space, 3
    // letters of 2 bytes), and one space completes the 12 cells.
    EXPECT_EQ(layout.out, "1\n" + lemma + "       " + spiti + "\r\n" + text.substr(0, 21) + " " + tokyo + "\r\n\r\n");
}

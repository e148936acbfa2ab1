// A folder of documents as a database: every kind of file below it reaches its fields (or
// is left out, counted and named), links stay inside the folder, long texts are split, and
// the built database finds documents by words, titles, paths and years.
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "fixture.h"
#include "folder.h"
#include "internal.h"
#include "named_input.h"

using namespace dkbuild;
using namespace dkbuild::detail;
using buildertest::TempDir;
using buildertest::write_file;
namespace fs = std::filesystem;

namespace {

// Returns void because the ASSERT macros need that. A failed assertion leaves this helper alone,
// and the calling test goes on with the failure recorded.
void write_gzip(const std::string& path, const std::string& bytes) {
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    // gzwrite returns the number of uncompressed bytes it took, or 0 on an error, so it is
    // compared with the input size and not with the size of the file.
    ASSERT_EQ(gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    // Closing writes out the buffered data and the gzip trailer, so the file is complete only
    // after this call.
    gzclose(f);
}

// Permission checks as an ordinary user while it lives: root reads any file, and a test of
// an unreadable file must not depend on who runs it. The file-system identity is the
// calling thread's, so only this thread's reads are affected.
class AsOrdinaryUser {
public:
    // On Linux, moving the file-system user id from 0 to another id also takes away root's power
    // to override permission bits for this thread. The effective user id stays 0, which is what
    // allows the destructor to switch back. For an ordinary user both do nothing.
    AsOrdinaryUser() : root_(::geteuid() == 0) {
        if (root_) ::setfsuid(kNobody);
    }
    // Runs on each way out of the scope, including the early return of a failed ASSERT, so later
    // code writes files under its usual identity again.
    ~AsOrdinaryUser() {
        if (root_) ::setfsuid(0);
    }
    // A copy would restore root when it was destroyed, while the original was still supposed to
    // hold the ordinary identity.
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool root_;
};

// A folder with a file of every kind, a link out of it, a link back into it (a loop) and
// a second path to one of its files.
struct DocumentFolder {
    // Declared before root, whose initialiser uses dir. The second directory gives outlink.txt a
    // target that really lies outside the folder being read.
    TempDir dir, outside;
    std::string root;
    // Creates eleven entries besides the directories: five that become records (notes.txt,
    // page.html, start.md, bare.htm, changelog.gz) and six that are left out. The tests below rely
    // on these counts, so a new file here changes their expected numbers.
    DocumentFolder() : root(dir.file("docs")) {
        fs::create_directories(root + "/guide/deeper");
        write_file(root + "/notes.txt", "Plain notes about zebras.\n\nA second paragraph.\n");
        write_file(root + "/guide/start.md", "Intro line\n\n# Getting Started #\n\nText about lions.\n");
        write_file(root + "/page.html",
                   "<html><head><title>Tigers &amp; Co</title><style>p{color:red}</style>"
                   "<script>var hidden = 'scriptword';</script></head>"
                   "<body><h1>Big heading</h1><p>Hello <b>striped</b> world.</p><p>Next</p></body></html>");
        write_file(root + "/guide/bare.htm", "<p>No title here</p><h2>Second Level</h2><div>giraffes</div>");
        write_gzip(root + "/guide/deeper/changelog.gz", "Compressed text about otters.\n");
        // The explicit length 7 keeps the bytes after the zero; built from the bare literal, the
        // string would end at "bin".
        write_file(root + "/data.bin", std::string("bin\0ary", 7));
        write_file(root + "/latin.txt", "caf\xE9 au lait\n");
        write_file(root + "/secret.txt", "unreadable words\n");
        // With all permission bits cleared even the owner is refused, so an ordinary user needs no
        // change of identity for this file to be unreadable.
        fs::permissions(root + "/secret.txt", fs::perms::none);
        write_file(outside.file("far.txt"), "far away\n");
        fs::create_symlink(outside.file("far.txt"), root + "/outlink.txt");
        // A relative link target is resolved from the directory holding the link, so from guide/
        // this reaches the notes.txt in the root.
        fs::create_symlink("../notes.txt", root + "/guide/again.txt");
        // Points from guide/ back to the root. A walk that followed it without remembering visited
        // folders would descend through guide/loop/guide/loop and so on.
        fs::create_symlink("..", root + "/guide/loop");
    }
    // Whether secret.txt cannot be read as the ordinary user (root that cannot change its
    // file-system identity reads it).
    bool secret_hidden() const {
        const AsOrdinaryUser user;
        // The open is tried before `user` is destroyed, so it happens under the ordinary identity.
        return !std::ifstream(root + "/secret.txt");
    }
};

struct Read {
    std::vector<NamedRecord> records;
    std::vector<std::string> warnings;
};

// Drains the whole source and keeps its warnings. The ordinary identity covers both creating the
// source and pulling records from it, so files are read under it whichever of the two steps opens
// them.
Read read_folder(const std::string& root) {
    Read r;
    std::string error;
    const AsOrdinaryUser user;
    // The callback refers to r, which is declared before the source and so outlives it.
    auto source = folder_source(root, &error, [&](const std::string& w) { r.warnings.push_back(w); });
    EXPECT_TRUE(source) << error;
    // ASSERT cannot be used in a function that returns a value, so a missing source is recorded by
    // the EXPECT above and an empty result is returned.
    if (!source) return r;
    NamedRecord rec;
    while (source(rec)) r.records.push_back(rec);
    return r;
}

// Joins all values of that name and gives "" when there is none. A check against "" therefore also
// covers a field that is absent.
std::string value(const NamedRecord& r, const std::string& name) {
    std::string out;
    for (const auto& [n, v] : r.values)
        if (n == name) out += v;
    return out;
}

// The warning that names `what`, or "".
std::string warning_about(const std::vector<std::string>& warnings, const std::string& what) {
    // The first match wins, so `what` has to be specific enough to pick out one warning.
    for (const auto& w : warnings)
        if (w.find(what) != std::string::npos) return w;
    return "";
}

}  // namespace

TEST(Folder, EveryTextFileBecomesARecordOfItsFieldsInSortedOrder) {
    const DocumentFolder f;
    // If the secret file can be read after all, it is no longer left out and the expected records
    // would not hold, so the test is skipped.
    if (!f.secret_hidden()) GTEST_SKIP() << "this user reads every file";
    const Read r = read_folder(f.root);
    struct Expected {
        std::string path, title, text;
    };
    // The records are sorted by path, with guide/ before notes.txt. The titles show the order of
    // choice: the page's title element, else its first heading, and for plain files the file name,
    // without .gz if compressed.
    const std::vector<Expected> expected = {
        {"guide/bare.htm", "Second Level", "No title here\n\nSecond Level\n\ngiraffes"},
        {"guide/deeper/changelog.gz", "changelog", "Compressed text about otters.\n"},
        {"guide/start.md", "Getting Started", "Intro line\n\n# Getting Started #\n\nText about lions.\n"},
        {"notes.txt", "notes.txt", "Plain notes about zebras.\n\nA second paragraph.\n"},
        {"page.html", "Tigers & Co", "Big heading\n\nHello striped world.\n\nNext"},
    };
    // Fatal because the code below indexes into the records, starting with the first.
    ASSERT_EQ(r.records.size(), expected.size());
    // The date is taken from the first record and not from the clock, so the test need not know
    // which time zone the reader uses. The fixture's files are written together and have to share
    // it.
    const std::string today = value(r.records[0], "Modified");
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(expected[k].path);
        EXPECT_EQ(value(r.records[k], "Path"), expected[k].path);
        EXPECT_EQ(value(r.records[k], "Title"), expected[k].title);
        EXPECT_EQ(value(r.records[k], "Text"), expected[k].text);
        EXPECT_EQ(value(r.records[k], "Modified"), today);
        EXPECT_EQ(value(r.records[k], "Part"), "");
    }
    // Guards the two index accesses below. Ten characters with hyphens at positions 4 and 7 is the
    // form YYYY-MM-DD.
    ASSERT_EQ(today.size(), 10u);
    EXPECT_EQ(today[4], '-');
    EXPECT_EQ(today[7], '-');
}

TEST(Folder, FilesLeftOutAreCountedByReasonAndNamed) {
    const DocumentFolder f;
    if (!f.secret_hidden()) GTEST_SKIP() << "this user reads every file";
    const Read r = read_folder(f.root);
    // The counts add up to the six left out: 2 + 1 + 1 + 1 + 1. Offsets start at 0, so the byte
    // after "bin" or "caf" is at offset 3. Folders are named with a trailing slash.
    const std::vector<std::pair<std::string, std::string>> skips = {
        {"2 left out as binary files", "data.bin (a zero byte at offset 3), latin.txt (bytes that are not UTF-8 at offset 3)"},
        {"1 left out as links that lead out of the folder", "outlink.txt"},
        {"1 left out as folders already read by another path", "guide/loop/"},
        {"1 left out as files already read by another path", "guide/again.txt"},
        {"1 left out as files that cannot be read", "secret.txt"},
    };
    // One warning for each reason, plus the summary line that comes first.
    ASSERT_EQ(r.warnings.size(), skips.size() + 1);
    EXPECT_EQ(r.warnings[0], f.root + ": 5 files read, 6 left out:");
    for (const auto& [count, names] : skips) {
        // Looked up by its text, because the order of the reasons is not part of what is tested.
        const std::string w = warning_about(r.warnings, count);
        EXPECT_NE(w, "") << count;
        // rfind with position 0 can match only at the start, so this checks that the warning
        // begins with the folder.
        EXPECT_EQ(w.rfind(f.root + ": ", 0), 0u) << w;
        EXPECT_NE(w.find(names), std::string::npos) << w;
    }
}

TEST(Folder, LongTextsAreSplitIntoPartsThatKeepEveryWord) {
    TempDir dir;
    std::string text = "word0";
    // Puts a blank line before every tenth word and a space before the others. Paragraphs are tiny
    // compared with a part, so a break lies close to each limit: two parts come out nearly full
    // and the thousand or so bytes left over make the third.
    for (int k = 1; text.size() < 2 * kMaxPartBytes + 1000; ++k) text += (k % 10 == 0 ? "\n\n" : " ") + ("word" + std::to_string(k));
    write_file(dir.file("long.txt"), text);
    const Read r = read_folder(dir.str());
    ASSERT_EQ(r.records.size(), 3u);
    std::string joined;
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(value(r.records[k], "Part"), std::to_string(k + 1) + " of 3");
        EXPECT_EQ(value(r.records[k], "Path"), "long.txt");
        EXPECT_LE(value(r.records[k], "Text").size(), kMaxPartBytes);
        // The cut removes the paragraph break itself, so joining has to put it back for the
        // comparison with the original.
        joined += (k ? "\n\n" : "") + value(r.records[k], "Text");
    }
    EXPECT_EQ(joined, text);  // cut at paragraph breaks, nothing lost
}

TEST(Folder, GzipIsInflatedOnlyUpToTheCapAndDamageIsNoText) {
    TempDir dir;
    // A run of one letter compresses to a small file, so its size on disk gives nothing away; the
    // limit has to be applied to the inflated bytes. This text is one byte over it.
    write_gzip(dir.file("bomb.txt.gz"), std::string(kMaxDocumentBytes + 1, 'a'));
    std::string damaged;
    {
        write_gzip(dir.file("whole.gz"), std::string(100000, 'b') + " end\n");
        damaged = buildertest::read_file(dir.file("whole.gz"));
        // The intact file is removed because it would otherwise be read as a valid document and
        // give a record.
        fs::remove(dir.file("whole.gz"));
    }
    // Cut in the middle, so the compressed stream ends early. The first half could still be
    // inflated, but the test expects no record from a partial text.
    write_file(dir.file("cut.gz"), damaged.substr(0, damaged.size() / 2));
    const Read r = read_folder(dir.str());
    EXPECT_TRUE(r.records.empty());
    EXPECT_NE(warning_about(r.warnings, "1 left out as files whose text passes 32 MiB: bomb.txt.gz"), "");
    EXPECT_NE(warning_about(r.warnings, "1 left out as compressed files that are damaged: cut.gz"), "");
}

TEST(Folder, TextThatIsNotUtf8AfterTheFirstBlockIsNamedByItsDocument) {
    TempDir dir;
    // The invalid byte lies beyond the first kSniffBytes, the part examined for binary content, so
    // the file is accepted and the byte is met only when the text is converted.
    write_file(dir.file("late.txt"), std::string(kSniffBytes + 10, 'a') + " caf\xE9\n");
    DbDefinition def = folder_definition();
    // Asks for UTF-8 text, the form in which a bad byte is replaced by U+FFFD and counted.
    def.word_rule.form = dk::words::TextForm::Utf8;
    std::string error;
    std::vector<std::string> warnings;
    auto in = open_input(dir.str(), InputFormat::Folder, def, &error, [&](const std::string& w) { warnings.push_back(w); });
    ASSERT_TRUE(in) << error;
    Record rec;
    ASSERT_TRUE(in(rec));
    EXPECT_EQ(rec.origin, dir.str() + "/late.txt");
    // The second call ends the input, and the warnings are examined after that. With nothing left
    // out there is no summary of files read, so the conversion warning stands alone.
    EXPECT_FALSE(in(rec));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], dir.str() + ": 1 byte is not UTF-8 and became U+FFFD (" + dir.str() + "/late.txt an invalid UTF-8 byte)");
}

TEST(Folder, TheFolderTheDatabaseIsWrittenToIsLeftOut) {
    TempDir dir;
    fs::create_directories(dir.file("docs/db"));
    write_file(dir.file("docs/page.txt"), "words\n");
    write_file(dir.file("docs/db/OLD.cfg"), "a database's text files are no documents\n");
    // A second path to the output folder inside the tree. It has to be recognised as the same
    // folder, which is why the warning below counts 2.
    fs::create_symlink("db", dir.file("docs/again"));
    std::vector<std::string> warnings;
    std::string error;
    auto source = folder_source(dir.file("docs"), &error, [&](const std::string& w) { warnings.push_back(w); }, {},
                                dir.file("docs/db"));
    ASSERT_TRUE(source) << error;
    NamedRecord rec;
    ASSERT_TRUE(source(rec));
    EXPECT_EQ(value(rec, "Path"), "page.txt");
    EXPECT_FALSE(source(rec));
    EXPECT_NE(warning_about(warnings, "2 left out as the folder the database is written to: db/, again/"), "");
    // "docs/db/.." is docs itself under another spelling, so comparing the path strings would not
    // notice that the output is the folder being read.
    EXPECT_FALSE(folder_source(dir.file("docs"), &error, {}, {}, dir.file("docs/db/..")));
    EXPECT_EQ(error, dir.file("docs") + ": the database would be written into the folder it reads; give -o another folder");
}

TEST(Folder, AFolderThatIsNoneIsAnError) {
    TempDir dir;
    write_file(dir.file("file.txt"), "x\n");
    // A missing path and a regular file get the same message, and the error string is new for
    // each, so neither can pass on the other's text.
    for (const std::string& p : {dir.file("missing"), dir.file("file.txt")}) {
        std::string error;
        EXPECT_FALSE(folder_source(p, &error, {}));
        EXPECT_EQ(error, p + ": is not a folder that can be read");
    }
    // A directory selects the folder format by being one, while a .txt file falls to the tagged
    // format.
    EXPECT_EQ(input_format_for(dir.str()), InputFormat::Folder);
    EXPECT_EQ(input_format_for(dir.file("file.txt")), InputFormat::Tagged);
}

TEST(Folder, BuiltDatabaseFindsDocumentsByWordTitlePathAndYearAndChecksClean) {
    const DocumentFolder f;
    if (!f.secret_hidden()) GTEST_SKIP() << "this user reads every file";
    const DefinitionResult dr = infer_definition(f.root, InputFormat::Folder);
    ASSERT_TRUE(dr.ok) << dr.error;
    EXPECT_EQ(dr.def.base, "DOCS");
    EXPECT_EQ(dr.def.title, "docs");
    EXPECT_FALSE(dr.def.year_table) << "a year of each file answers ranges through the numeric index";
    // Writes the inferred definition as text and parses it again, and the rest of the test uses
    // the parsed copy. A setting lost in the written form would therefore show up in the built
    // database.
    const DefinitionResult parsed = parse_definition(format_definition(dr.def), "folder.def");
    ASSERT_TRUE(parsed.ok) << parsed.error << "\n" << format_definition(dr.def);
    std::string error;
    std::vector<std::string> warnings;
    std::vector<Record> records;
    {
        const AsOrdinaryUser user;  // reads; the database is written as the test's user
        auto in = open_input(f.root, InputFormat::Folder, parsed.def, &error, [&](const std::string& w) { warnings.push_back(w); });
        ASSERT_TRUE(in) << error;
        for (Record rec; in(rec);) records.push_back(rec);
    }
    // The database goes to db beside docs, not inside it, so it takes no part in the folder being
    // read.
    const BuildResult built = build_database(parsed.def, records, f.dir.file("db"));
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.records, 5);
    // One summary and five reasons, as when the folder source is read directly.
    EXPECT_EQ(warnings.size(), 6u);
    const CheckReport report = check_database(built.cfg_path, f.dir.file("db"));
    EXPECT_TRUE(report.ok(true)) << (report.problems.empty() ? "" : report.problems.front());

    DbReader db;
    ASSERT_TRUE(db.open(built.cfg_path, f.dir.file("db"), &error)) << error;
    // Collected under index names so the checks below need no index numbers. An index whose terms
    // cannot be read contributes none.
    std::map<std::string, std::vector<std::string>> terms;  // index -> terms
    for (size_t k = 0; k < db.config().indexes.size(); ++k)
        for (const auto& t : db.terms(k).value_or(std::vector<TermEntry>{})) terms[db.config().indexes[k].name].push_back(t.term);
    // Terms are trimmed before comparing, so padding around a stored term does not matter.
    auto has = [&](const std::string& index, const std::string& term) {
        const auto& v = terms[index];
        return std::any_of(v.begin(), v.end(), [&](const std::string& t) { return trim(t) == term; });
    };
    // The fixture's files have just been written, so their year is the current one, computed here
    // in UTC.
    const std::string year = std::to_string(static_cast<int>(
        std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())).year()));
    // The expected terms are in upper case whatever the case in the document. TITLE holds a title
    // as one term, whereas PATH holds the single words of a path.
    const std::vector<std::pair<std::string, std::string>> present = {
        {"WORDS", "OTTERS"}, {"WORDS", "STRIPED"}, {"WORDS", "ZEBRAS"}, {"WORDS", "GIRAFFES"}, {"TITLE", "TIGERS & CO"},
        {"TITLE", "GETTING STARTED"}, {"PATH", "GUIDE"}, {"PATH", "CHANGELOG"}, {"MODIFIED", year}};
    for (const auto& [index, term] : present) EXPECT_TRUE(has(index, term)) << index << "=" << term;
    // Each word comes from something that must not be indexed: a script element, the unreadable
    // file, the link out of the folder, data.bin and latin.txt. BINARY would appear if the zero
    // byte were dropped and the two halves joined.
    const std::vector<std::pair<std::string, std::string>> absent = {
        {"WORDS", "SCRIPTWORD"}, {"WORDS", "UNREADABLE"}, {"WORDS", "FAR"}, {"WORDS", "BINARY"}, {"WORDS", "LAIT"}};
    for (const auto& [index, term] : absent) EXPECT_FALSE(has(index, term)) << index << "=" << term;
}

TEST(FolderText, HtmlTitleTextAndWhatIsLeftOut) {
    struct Case {
        std::string html, title, text;
    };
    // The first heading in document order gives the title, whatever its level, so the h3 wins over
    // the later h1. Blocks are separated by a blank line, br gives a single line break, pre keeps
    // its spacing, and the cells of a table row are joined by a space. The title element does not
    // appear in the text.
    const std::vector<Case> cases = {
        {"<title> A  &lt;b&gt; </title><h1>H</h1>x", "A <b>", "H\n\nx"},
        {"<body><h3>Third</h3><h1>First</h1></body>", "Third", "Third\n\nFirst"},
        {"<p>one<br>two</p><pre>a  b\nc</pre><ul><li>i</li><li>j</li></ul>", "", "one\ntwo\n\na  b\nc\n\ni\n\nj"},
        {"<script>s()</script><style>x{}</style><noscript>n</noscript><!-- c -->text", "", "text"},
        {"<meta charset=\"iso-8859-1\"><p>caf\xE9</p>", "", "caf\xC3\xA9"},
        {"<p>unclosed <b>bold <i>both", "", "unclosed bold both"},
        {"<table><tr><th>Name</th><th>Size</th></tr><tr><td>a</td><td>1</td></tr></table>", "", "Name Size\n\na 1"},
        {"", "", ""},
        {std::string(64, '\0'), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        const DocumentText d = html_document(c.html);
        EXPECT_EQ(d.title, c.title);
        EXPECT_EQ(d.text, c.text);
    }
}

TEST(FolderText, DeeplyNestedHtmlKeepsItsTextOrWhatTheParserKeeps) {
    // The span elements are left open, so each one nests inside the one before and the final word
    // sits at the full depth.
    auto nested = [](int depth) {
        std::string html = "<p>before</p>";
        for (int k = 0; k < depth; ++k) html += "<span>";
        return html + "deep";
    };
    EXPECT_EQ(html_document(nested(200)).text, "before\n\ndeep");
    // Far deeper than the parser follows: what comes before is kept, and nothing overflows.
    EXPECT_EQ(html_document(nested(100000)).text.substr(0, 6), "before");
}

TEST(FolderText, MarkdownTitleIsTheFirstHeadingOutsideCode) {
    // "#hashtag" is no heading by its mark, lacking the space, but the dashes below make the line
    // one, so the hash stays in the title. Dashes with no text above are a rule, seven hashes are
    // too many, and a heading without words is passed over.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"# Title\ntext", "Title"},
        {"intro\n\n## Second ##\n", "Second"},
        {"Setext One\n==========\n", "Setext One"},
        {"Setext Two\n---\n", "Setext Two"},
        {"```\n# not a heading\n```\n# After Code\n", "After Code"},
        {"#hashtag\n---\n", "#hashtag"},
        {"---\n\ntext only\n", ""},
        {"####### seven\n", ""},
        {"#\n#  \n", ""},
        {"", ""},
    };
    for (const auto& [text, title] : cases) EXPECT_EQ(markdown_title(text), title) << text;
}

TEST(FolderText, BinaryIsAZeroByteOrNotUtf8InTheFirstBlock) {
    // The first byte of the character is the last byte of the block and the second lies beyond it.
    // A character merely cut off there must not count as invalid UTF-8.
    const std::string cut_char = std::string(kSniffBytes - 1, 'a') + "\xC3\xA9";  // é across the block's end
    struct Case {
        std::string bytes;
        DocumentKind kind;
        std::string reason;
    };
    // A zero byte rules out a page as well, but bytes that are not UTF-8 do not. Beyond the first
    // block neither is looked for. Strings holding a zero byte are given a length, since a bare
    // literal would stop at it.
    const std::vector<Case> cases = {
        {"plain text\n", DocumentKind::Plain, ""},
        {"caf\xC3\xA9\n", DocumentKind::Plain, ""},
        {std::string("a\0b", 3), DocumentKind::Plain, "a zero byte at offset 1"},
        {std::string("<p>\0", 4), DocumentKind::Html, "a zero byte at offset 3"},
        {"caf\xE9", DocumentKind::Markdown, "bytes that are not UTF-8 at offset 3"},
        {"caf\xE9", DocumentKind::Html, ""},  // the page's declared character set decides
        {cut_char, DocumentKind::Plain, ""},
        {std::string(kSniffBytes, 'a') + "\xFF", DocumentKind::Plain, ""},  // after the first block
        {std::string(kSniffBytes, 'a') + std::string(1, '\0'), DocumentKind::Plain, ""},
    };
    // Some inputs are as long as the block, so the failure message shows only their first 16
    // bytes.
    for (const auto& c : cases) EXPECT_EQ(binary_reason(c.bytes, c.kind), c.reason) << c.bytes.substr(0, 16);
}

TEST(FolderText, KindFollowsTheNameWithoutItsCompression) {
    // The .gz ending is removed first and case is ignored, so README.MARKDOWN.gz is Markdown. A
    // name that is just "md" has no extension and stays plain.
    const std::vector<std::pair<std::string, DocumentKind>> cases = {
        {"a.md", DocumentKind::Markdown}, {"README.MARKDOWN.gz", DocumentKind::Markdown}, {"x.HTML", DocumentKind::Html},
        {"x.htm.gz", DocumentKind::Html},  {"x.xhtml", DocumentKind::Html},              {"changelog.gz", DocumentKind::Plain},
        {"copyright", DocumentKind::Plain}, {"md", DocumentKind::Plain}};
    for (const auto& [name, kind] : cases) EXPECT_EQ(document_kind(name), kind) << name;
}

TEST(FolderText, PartsAreCutAfterParagraphsLinesBlanksOrCharacters) {
    struct Case {
        std::string text;
        size_t max;
        std::vector<std::string> parts;
    };
    // The limit counts bytes, and the break at the cut belongs to neither part. With a limit of
    // 10, nine letters followed by a two-byte character are cut after 9, since the character would
    // end at 11. Without a break the cut falls exactly at the limit. An empty text gives one empty
    // part, not none.
    const std::vector<Case> cases = {
        {"short", 10, {"short"}},
        {"", 10, {""}},
        {"aaaaaa\n\nbbbbbb", 10, {"aaaaaa", "bbbbbb"}},
        {"aaaaaa\nbbbbbb", 10, {"aaaaaa", "bbbbbb"}},
        {"aaaaaa bbbbbb", 10, {"aaaaaa", "bbbbbb"}},
        {"aaaaaaaaa\xC3\xA9zz", 10, {"aaaaaaaaa", "\xC3\xA9zz"}},  // never inside a character
        {"abcdefghijklmnop", 8, {"abcdefgh", "ijklmnop"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_parts(c.text, c.max), c.parts) << c.text;
}

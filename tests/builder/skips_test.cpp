// The skip file: what the writer puts in it (long sorted lists, their block starts), what
// the checker refuses, and the command that writes it for an existing database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "fixture.h"
#include "formats/skipfile.h"
#include "internal.h"

using namespace dkbuild;
using buildertest::TempDir;

namespace {

// Builds a small database, writes its skip file with a low length limit, and looks at what the
// writer and the checker make of lists that are sound, unsorted, damaged or foreign. DbReader
// tells from the posting file what the skip file should hold. For a bad case a test changes the
// posting file with swap_postings, or writes other skip bytes, and then runs the writer or the
// checker. The last test goes through the command line instead.
constexpr uint32_t kMin = 20;   // lists of at least 20 postings
constexpr uint32_t kBlock = 4;  // in blocks of 4

using Db = buildertest::BuiltDb;

// 60 records whose words repeat often enough that several terms reach kMin postings.
std::unique_ptr<Db> make_db() {
    std::vector<Record> recs;
    // Three authors share the 60 records, 20 each, which is just kMin; four years have 15 each,
    // below it. Changing the count or a remainder moves terms across the limit.
    for (int i = 0; i < 60; ++i)
        recs.push_back(buildertest::make_record({{0, "Title " + std::to_string(i % 9) + " of word" + std::to_string(i % 5)},
                                                 {1, "Author " + std::to_string(i % 3)},
                                                 {2, std::to_string(1900 + i % 4)},
                                                 {3, "Some text about word" + std::to_string(i * 3 % 7) + " and more."}}));
    return buildertest::build_db(buildertest::small_definition(), recs);
}

SkipResult write_small_skips(const Db& db) {
    // Low limits in place of the defaults: the skip file of the build has no lists for so few
    // records, and this one takes its place.
    SkipResult s = write_skip_file(db.cfg, db.dir.str(), kMin, kBlock);
    EXPECT_TRUE(s.ok) << s.error;
    return s;
}

// The view keeps pointing into bytes, which must outlive it.
std::optional<dk::fmt::SkipFile> parse(std::string&& bytes, const Db& db) = delete;
// A temporary string picks the deleted overload above and does not compile, so callers keep the
// bytes in a variable of their own. The posting file's size goes in as well, the same number that
// EncodeSkipFile is given.
std::optional<dk::fmt::SkipFile> parse(const std::string& bytes, const Db& db) {
    std::string why;
    auto f = dk::fmt::SkipFile::Parse({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                                      std::filesystem::file_size(db.file("TESTDB.PST")), &why);
    EXPECT_TRUE(f) << why;
    return f;
}

// The first term (index, term) with at least kMin postings.
std::pair<size_t, TermEntry> long_term(const Db& db) {
    DbReader r;
    std::string err;
    EXPECT_TRUE(r.open(db.cfg, db.dir.str(), &err)) << err;
    // Index 0 must have a term this long, since the result of find_if is used without a test for
    // the end.
    const auto terms = *r.terms(0);
    return {0, *std::find_if(terms.begin(), terms.end(), [](const TermEntry& t) { return t.count >= kMin; })};
}

// Exchanges postings a and b of a term in the posting file.
void swap_postings(const Db& db, size_t index, const TermEntry& t, uint32_t a, uint32_t b) {
    std::string s = buildertest::read_file(db.file("TESTDB.PST"));
    // A posting is 8 bytes, and a term's list starts at its index's main offset plus its own
    // address. With a = 0 and b = 20, bytes 0 to 7 of the list change places with 160 to 167. The
    // file keeps its size. a and b must differ, as swap_ranges needs ranges that do not overlap.
    const size_t at = db.config.indexes[index].main + t.addr;
    std::swap_ranges(s.begin() + static_cast<long>(at + 8 * a), s.begin() + static_cast<long>(at + 8 * a + 8),
                     s.begin() + static_cast<long>(at + 8 * b));
    buildertest::write_file(db.file("TESTDB.PST"), s);
}

std::string text_of(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace

TEST(Skips, ListsAreTheLongTermsWithTheRecordOfEveryBlocksFirstPosting) {
    auto db = make_db();
    const SkipResult s = write_small_skips(*db);
    EXPECT_TRUE(s.left_out.empty()) << text_of(s.left_out);
    const std::string bytes = buildertest::read_file(db->file("TESTDB.SKP"));
    const auto f = parse(bytes, *db);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->block(), kBlock);
    DbReader r;
    std::string err;
    ASSERT_TRUE(r.open(db->cfg, db->dir.str(), &err)) << err;
    // Collects the distinct lists expected, so that the counts below also catch a list in the file
    // that belongs to no long term.
    std::set<uint64_t> long_offsets;
    for (size_t ix = 0; ix < db->config.indexes.size(); ++ix) {
        const auto terms = r.terms(ix);
        ASSERT_TRUE(terms);
        for (const TermEntry& t : *terms) {
            SCOPED_TRACE(t.term);
            const uint64_t offset = uint64_t{db->config.indexes[ix].main} + t.addr;
            const auto list = f->find(offset, t.count);
            if (t.count < kMin) {
                EXPECT_FALSE(list);
                continue;
            }
            long_offsets.insert(offset);
            ASSERT_TRUE(list);
            const auto postings = *r.postings(ix, t);
            // Rounded up, so a short last block counts: 21 postings in blocks of 4 give (21 + 3) /
            // 4 = 6, and block 5 starts at posting 20.
            ASSERT_EQ(list->blocks(), (postings.size() + kBlock - 1) / kBlock);
            for (size_t j = 0; j < list->blocks(); ++j) EXPECT_EQ(list->start(j), postings[j * kBlock].record_addr);
        }
    }
    EXPECT_GE(long_offsets.size(), 5u) << "the fixture must have several long lists";
    EXPECT_EQ(f->lists(), long_offsets.size());
    EXPECT_EQ(s.lists, static_cast<long long>(long_offsets.size()));
    // Written again, the same bytes; the temporary file is gone.
    ASSERT_TRUE(write_small_skips(*db).ok);
    EXPECT_EQ(buildertest::read_file(db->file("TESTDB.SKP")), bytes);
    EXPECT_FALSE(std::filesystem::exists(db->file("TESTDB.SKP.tmp")));
}

TEST(Skips, AListOutOfOrderIsLeftOutAndNamed) {
    auto db = make_db();
    const auto [ix, t] = long_term(*db);
    // First and last posting change places, so the list now begins with a record that belongs at
    // its end. This is enough to leave out the whole list, not just the blocks concerned.
    swap_postings(*db, ix, t, 0, t.count - 1);
    const SkipResult s = write_small_skips(*db);
    ASSERT_EQ(s.left_out.size(), 1u);
    EXPECT_NE(s.left_out[0].find("\"" + t.term + "\""), std::string::npos) << s.left_out[0];
    const std::string bytes = buildertest::read_file(db->file("TESTDB.SKP"));  // the view's bytes
    const auto f = parse(bytes, *db);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->find(db->config.indexes[ix].main + uint64_t{t.addr}, t.count));
    // A database whose unsorted list the file leaves out is sound (the unsorted list is a note).
    ASSERT_TRUE(write_check_file(db->cfg, db->dir.str()).ok);
    const CheckReport c = check_database(db->cfg, db->dir.str());
    EXPECT_TRUE(c.ok()) << text_of(c.problems);
}

TEST(Skips, CheckPassesAFreshFileAndRefusesOneThatWouldMissHits) {
    {
        auto db = make_db();
        const CheckReport built = check_database(db->cfg, db->dir.str());
        EXPECT_TRUE(built.ok(true)) << text_of(built.problems) << text_of(built.notes);
        EXPECT_EQ(built.skip_lists, 0) << "the build writes a skip file, empty for so small a database";
        const SkipResult s = write_small_skips(*db);
        const CheckReport r = check_database(db->cfg, db->dir.str());
        EXPECT_TRUE(r.ok(true)) << text_of(r.problems) << text_of(r.notes);
        EXPECT_EQ(r.skip_lists, s.lists);
        std::filesystem::remove(db->file("TESTDB.SKP"));
        const CheckReport none = check_database(db->cfg, db->dir.str());
        EXPECT_TRUE(none.ok(true)) << "a skip file is optional";
        // -1 stands for no skip file, 0 for a file without lists, as after the fresh build above.
        EXPECT_EQ(none.skip_lists, -1);
    }
    // apply may change the database's own files or the bytes in skp. The loop reads skp before the
    // call and writes it back after it, so a case that touches the posting file leaves skp as it
    // is.
    struct Damage {
        const char* name;
        std::function<void(Db&, std::string& skp)> apply;
        const char* expect;  // part of a problem
    };
    const size_t starts = dk::fmt::kSkipHeaderBytes;  // the lists' directory; starts follow it
    const Damage damages[] = {
        {"one block start changed",
         [](Db&, std::string& skp) {
             // The number of lists is read from byte 20 of the header. It gives the size of the
             // directory, behind which the block starts lie at 4 bytes each, so 4 bytes further on
             // is block 1.
             const uint32_t lists = *dk::fmt::Get32({reinterpret_cast<const uint8_t*>(skp.data()), skp.size()}, 20);
             const size_t at = dk::fmt::kSkipHeaderBytes + lists * dk::fmt::kSkipListBytes + 4;  // list 0, block 1
             skp[at] = static_cast<char>(skp[at] + 1);
         },
         "block 1 begins at record"},
        {"a listed list's postings out of order",
         [](Db& db, std::string&) {
             // The skip file was written while the list was sorted, so it still holds the list
             // after the swap; written afterwards it would leave it out, as the test above shows.
             const auto [ix, t] = long_term(db);
             swap_postings(db, ix, t, 0, t.count - 1);
         },
         "sorts before the one ahead of it"},
        {"the lists not ascending",
         [starts](Db&, std::string& skp) {
             // Exchanges the first 8 bytes of the first two directory entries, so that the lower
             // value comes second. This needs at least two lists.
             std::swap_ranges(skp.begin() + static_cast<long>(starts), skp.begin() + static_cast<long>(starts + 8),
                              skp.begin() + static_cast<long>(starts + dk::fmt::kSkipListBytes));
         },
         "does not ascend"},
        {"the file cut short", [](Db&, std::string& skp) { skp.resize(skp.size() - 4); },
         "its size does not match its counts"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        auto db = make_db();
        write_small_skips(*db);
        std::string skp = buildertest::read_file(db->file("TESTDB.SKP"));
        d.apply(*db, skp);
        buildertest::write_file(db->file("TESTDB.SKP"), skp);
        const CheckReport r = check_database(db->cfg, db->dir.str());
        EXPECT_FALSE(r.ok());
        // A failed check alone would not tell which problem was found, so the text is matched too.
        EXPECT_NE(text_of(r.problems).find(d.expect), std::string::npos) << text_of(r.problems);
    }
}

TEST(Skips, AListOfNoTermIsANote) {
    // Another writer's file: the first postings of a long list as a list of their own.
    auto db = make_db();
    const auto [ix, t] = long_term(*db);
    DbReader r;
    std::string err;
    ASSERT_TRUE(r.open(db->cfg, db->dir.str(), &err)) << err;
    const auto postings = *r.postings(ix, t);
    // One posting fewer than the term has, so the offset is a term's but the count is not. The
    // starts below are true for these postings, which leaves the checker a note and no problem.
    const uint32_t count = t.count - 1;
    dk::fmt::SkipListEntry list{db->config.indexes[ix].main + uint64_t{t.addr}, count, {}};
    for (uint32_t k = 0; k < count; k += kBlock) list.block_starts.push_back(postings[k].record_addr);
    buildertest::write_file(db->file("TESTDB.SKP"),
                            dk::fmt::EncodeSkipFile(std::filesystem::file_size(db->file("TESTDB.PST")), kBlock, {list}));
    ASSERT_TRUE(update_check_file_skip_part(db->cfg, db->dir.str()).ok);  // the writer keeps the check file in step
    const CheckReport c = check_database(db->cfg, db->dir.str());
    EXPECT_TRUE(c.ok()) << text_of(c.problems);
    EXPECT_NE(text_of(c.notes).find("no term has this list"), std::string::npos) << text_of(c.notes);
}

TEST(Skips, AFailedBuildLeavesNoSkipFileOfTheOldPostings) {
    auto db = make_db();
    ASSERT_TRUE(std::filesystem::exists(db->file("TESTDB.SKP")));
    // Field 2, which holds the years in make_db, gets a number of 21 digits, and the build fails.
    // It goes to the same directory, over the files of the good build.
    const BuildResult r = build_database(buildertest::small_definition(),
                                         {buildertest::make_record({{2, "123456789012345678901"}})}, db->dir.str());
    ASSERT_FALSE(r.ok);
    // Both files must go: block starts left from the first build would describe postings that no
    // longer exist.
    EXPECT_FALSE(std::filesystem::exists(db->file("TESTDB.SKP")));
    EXPECT_FALSE(std::filesystem::exists(db->file("TESTDB.PST")));
}

// The command on a database built from a generated corpus (lists of the default length).
TEST(Skips, TheCommandRecreatesTheFileOfTheBuild) {
    TempDir dir;
    const char* bin_env = std::getenv("DELVEKIT_BIN");
    const std::string tool = detail::shell_quote((bin_env ? std::string(bin_env) : "bin") + "/delvekit-build");
    const std::string db = dir.file("db"), corpus = dir.file("corpus.txt");
    // With 3,000 records over 200 words the words repeat often enough for lists of the default
    // length, which the count of lists below relies on.
    ASSERT_EQ(std::system((tool + " generate --records 3000 --vocabulary 200 -o " + detail::shell_quote(corpus)).c_str()), 0);
    ASSERT_EQ(std::system((tool + " build --quiet --base DB " + detail::shell_quote(corpus) + " -o " + detail::shell_quote(db) +
                           " >/dev/null 2>&1").c_str()), 0);
    const std::string skp = db + "/DB.SKP";
    // Kept in memory because the file is deleted next; with the file still there, a command that
    // wrote nothing would pass.
    const std::string built = buildertest::read_file(skp);
    const std::string cfg = detail::shell_quote(db + "/DB.cfg");
    std::filesystem::remove(skp);
    ASSERT_EQ(std::system((tool + " skips --quiet " + cfg).c_str()), 0);
    EXPECT_EQ(buildertest::read_file(skp), built);
    const auto f = dk::fmt::SkipFile::Parse({reinterpret_cast<const uint8_t*>(built.data()), built.size()},
                                            std::filesystem::file_size(db + "/DB.PST"));
    ASSERT_TRUE(f);
    // Without this, two skip files with no lists would compare equal and show little.
    EXPECT_GT(f->lists(), 0u);
    EXPECT_EQ(std::system((tool + " check " + cfg + " >/dev/null").c_str()), 0);
}

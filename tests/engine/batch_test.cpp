// delvekit-search against an independent model of the query semantics, on databases
// built by the builder library: the model works on the records' own words, numbers and
// years, and knows nothing of postings, sorting or merging.
#include <cstdio>
#include <filesystem>

#include "dkbuild.h"
#include "engine_fixture.h"
#include "main/main.h"
#include "query/setfile.h"

namespace et {
namespace {

// Holds what the model knows of one record. Its position in model_ is the number in the record's
// ID, so model_[42] belongs to R000042, and addr_of_ uses the same numbering. The default span 0
// to -1 is empty and fails the hi >= lo check in ModelSelect.
struct ModelRecord {
    std::vector<int> words;  // word numbers in text order
    int year = 0;
    int span_lo = 0, span_hi = -1;  // years of the year-table field (none when hi < lo)
};

// Writes w in base 26 with the lowest digit first, after a leading Q: 0 gives QA, 25 gives QZ, 26
// gives QAB. Different numbers give different words, but alphabetical order is not number order,
// since QAB (26) sorts before QB (1). Ranges therefore have to follow the index's term order, not
// the word numbers.
std::string WordText(int w) {
    std::string s = "Q";
    do {
        s += char('A' + w % 26);
        w /= 26;
    } while (w > 0);
    return s;
}

struct CommandResult {
    // Stays -1 when the command could not be started, and is also -1 when a signal ended it, so
    // neither case can pass for a real exit status.
    int status = -1;
    std::string out;
};

// Runs a shell command; out is its standard output (and its standard error, with
// stderr "2>&1").
CommandResult RunCommand(const std::string& cmd, const char* stderr_to = "2>/dev/null") {
    CommandResult r;
    // The redirection is appended to the end of the command, so in a pipeline it applies to the
    // last program only. The exit status is likewise that of the last program.
    std::FILE* p = ::popen((cmd + " " + stderr_to).c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Build comes first: it writes the database, starts the engine in this process and fills model_,
// terms_ and addr_of_. TermSet and RandomSet then make query sets from real index terms.
// ExpectAgreement runs those sets through the search program and compares the result with
// ModelAddresses, which works from model_.
class BatchTest : public EngineTest {
protected:
    // Draws each record once and stores it both as a database record and as a model entry, so the
    // two cannot drift apart. The ASSERT macros leave this function only, not the calling test,
    // and the members filled last stay empty after such a failure.
    void Build(int records, int vocabulary, uint32_t seed) {
        std::mt19937 rng(seed);
        dkbuild::DbDefinition def;
        def.title = "BATCH TEST";
        def.base = "DB";
        def.fields = {{"ID", 8, 'A', ""}, {"Text", 200, 'A', ""}, {"Year", 4, 'N', ""}, {"Span", 9, 'A', ""}};
        // The order fixes the index numbers used throughout the tests: 0 is ID, 1 WORDS, 2 YEAR
        // and 3 year_table. TermSet uses one number for both terms_ and dk::Index, while
        // ModelSelect goes by the names, so reordering or renaming here has to be followed in
        // both.
        def.indexes = {{"ID", '3', {0}, dkbuild::TermMode::Whole, {}, -2, ""},
                       {"WORDS", '3', {1}, dkbuild::TermMode::Words, {}, -2, ""},
                       {"YEAR", '1', {2}, dkbuild::TermMode::Number, {}, -2, ""},
                       {"year_table", '1', {3}, dkbuild::TermMode::Years, {}, -2, ""}};
        def.formats = {{"ID", {{1, 1, 8}}}};
        def.year_table = dkbuild::YearTableDef{3};
        std::vector<dkbuild::Record> recs;
        model_.clear();
        for (int i = 0; i < records; ++i) {
            ModelRecord m;
            // Gives 3 to 27 words. With the largest vocabulary used, 3000, a word has at most 4
            // letters, so the longest text is 27 * 4 letters plus 26 blanks, 134 characters,
            // within the 200 of the Text field.
            const int n = 3 + int(Rand(rng) % 25);
            std::string text;
            for (int k = 0; k < n; ++k) {
                // Zipf-like: small word numbers are frequent; word 0 is in most records.
                const int w = k == 0 && Rand(rng) % 10 < 9 ? 0 : int(Rand(rng) % (1 + Rand(rng) % uint32_t(vocabulary)));
                m.words.push_back(w);
                text += (k ? " " : "") + WordText(w);
            }
            m.year = 1950 + int(Rand(rng) % 70);
            dkbuild::Record r;
            char id[16];
            std::snprintf(id, sizeof id, "R%06d", i);
            r.fields = {{0, id}, {1, text}, {2, std::to_string(m.year)}};
            // About two thirds of the first 30000 records get a span; later ones never do, which
            // matters only for the 40000-record database. Spans start in 1980 to 1999 and cover 1
            // to 6 years, for example 1985-1985 or 1985-1990.
            if (i < 30000 && Rand(rng) % 3) {
                m.span_lo = 1980 + int(Rand(rng) % 20);
                m.span_hi = m.span_lo + int(Rand(rng) % 6);
                r.fields.push_back({3, std::to_string(m.span_lo) + "-" + std::to_string(m.span_hi)});
            }
            recs.push_back(std::move(r));
            model_.push_back(std::move(m));
        }
        const auto result = dkt::build_checked(def, recs, dir_->path().string());
        ASSERT_TRUE(result.ok) << result.error;
        std::string error;
        ASSERT_TRUE(reader_.open(result.cfg_path, dir_->path().string(), &error)) << error;
        dk::ResetSession();
        ASSERT_NO_THROW(dk::StartUpBatch({"delvekit-search", "DB", Drive()}));
        // TermSet indexes dk::Index with the same numbers as terms_, so the engine must have found
        // all four indexes before the terms are read.
        ASSERT_EQ(dk::NumIndexes, 4);
        for (size_t ix = 0; ix < 4; ++ix) {
            auto t = reader_.terms(ix);
            ASSERT_TRUE(t);
            terms_[ix] = *t;
        }
        // Record addresses, through the ID index.
        addr_of_.assign(size_t(records), 0);
        for (const auto& t : terms_[0]) {
            auto p = reader_.postings(0, t);
            ASSERT_TRUE(p && p->size() == 1);
            // Each ID occurs in one record, so its posting list has a single entry. Dropping the R
            // and converting the rest turns R000042 into 42, the row of the model, which ties that
            // row to the record's address.
            addr_of_[size_t(std::stoi(Trim(t.term).substr(1)))] = (*p)[0].record_addr;
        }
    }
    // The same drive setting goes to StartUpBatch and to the command line, so the engine in this
    // process and the search program map E to the same directory.
    std::string Drive() const { return "E=" + dir_->path().string(); }
    // Removes blanks at both ends, so that index terms can be compared with WordText and put into
    // queries. A term of blanks only gives an empty string, which also keeps substr from being
    // called with npos.
    static std::string Trim(const std::string& s) {
        const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
        return a == std::string::npos ? "" : s.substr(a, b - a + 1);
    }

    // A set over terms i..j of an index, with its model: the records it selects.
    SearchSetData TermSet(size_t ix, size_t i, size_t j, int logic) const {
        const auto& t = terms_[ix];
        const uint32_t main = dk::Index[ix].MainOffset;
        SearchSetData s;
        s.IndexName = dk::Index[ix].Name;
        s.IndexNum = int16_t(ix);
        s.IndexType = dk::Index[ix].Type;
        s.Term1 = t[i].term;
        // Term addresses count from the start of their index's lists. Adding MainOffset gives the
        // position in the posting file, which the damage tests seek to directly.
        s.MainAddr = int32_t(main + t[i].addr);
        s.Logic = int16_t(logic);
        s.SearchType = int16_t(logic);
        if (i == j) {
            s.Count = int32_t(t[i].count);
        } else {
            s.Term2 = t[j].term;
            s.Address2 = int32_t(main + t[j].addr);
            // Postings take 8 bytes and the lists of neighbouring terms follow each other, so the
            // distance between two lists gives the postings in between. With the first list at 0
            // and the last at 40 holding 3 postings, the count is 40 / 8 + 3 = 8.
            s.Count = int32_t((t[j].addr - t[i].addr) / 8 + t[j].count);
            // Adding 10 marks a range and leaves the logic in the last digit, which ModelAddresses
            // takes back with % 10: an AND range is 11.
            s.SearchType = int16_t(logic + 10);
        }
        return s;
    }

    // Returns the row numbers of the records that one set selects by itself, ignoring its logic.
    // Words are compared as text; years are compared as numbers, without looking at the term list.
    std::set<int> ModelSelect(const SearchSetData& s) const {
        std::set<int> out;
        // Walks the terms in index order from Term1 through Term2, both included, or takes Term1
        // alone when Term2 is empty. If Term2 comes before Term1 the walk stops before anything is
        // chosen, so the range is empty.
        auto term_range = [&](size_t ix) {
            std::set<std::string> chosen;
            bool in = false;
            for (const auto& t : terms_[ix]) {
                if (t.term == s.Term1) in = true;
                if (in) chosen.insert(Trim(t.term));
                if (t.term == (s.Term2.empty() ? s.Term1 : s.Term2)) break;
            }
            return chosen;
        };
        const auto chosen = s.IndexName == "WORDS" ? term_range(1) : std::set<std::string>{};
        for (size_t r = 0; r < model_.size(); ++r) {
            const ModelRecord& m = model_[r];
            bool hit = false;
            // Adjacency is tested ahead of the plain word case because Term2 is then a second word
            // and not the end of a range. Order does not matter: positions 3 and 5 match at
            // distance 2 either way round. A word paired with itself matches at distance 0, so a
            // single occurrence is enough.
            if (s.IndexName == "WORDS" && s.AdjDist != 0) {
                const std::string w1 = Trim(s.Term1), w2 = Trim(s.Term2);
                for (size_t a = 0; a < m.words.size() && !hit; ++a)
                    for (size_t b = 0; b < m.words.size() && !hit; ++b)
                        hit = WordText(m.words[a]) == w1 && WordText(m.words[b]) == w2 &&
                              std::abs(int(a) - int(b)) <= s.AdjDist;
            } else if (s.IndexName == "WORDS") {
                for (int w : m.words) hit = hit || chosen.count(WordText(w));
            } else if (s.IndexName == "YEAR") {
                hit = m.year >= std::stoi(s.Term1) && m.year <= std::stoi(s.Term2.empty() ? s.Term1 : s.Term2);
            } else if (s.IndexName == "year_table") {
                // The record's span must cover the whole range asked for: 1985-1990 is hit by 1986
                // to 1988 but not by 1989 to 1991. Term2 is converted without a check for empty,
                // so even a single year needs it filled, as RandomSet does.
                hit = m.span_hi >= m.span_lo && m.span_lo <= std::stoi(s.Term1) && std::stoi(s.Term2) <= m.span_hi;
            }
            if (hit) out.insert(int(r));
        }
        return out;
    }

    // Combines the sets strictly from left to right, with no precedence among the operators; the
    // first set's own logic is ignored. {1,2} AND {2,3} gives {2}, OR {5} gives {2,5}, NOT {2}
    // leaves {5}. The rows are then turned into record addresses.
    std::vector<uint32_t> ModelAddresses(const std::vector<SearchSetData>& sets) const {
        std::set<int> result;
        for (size_t i = 0; i < sets.size(); ++i) {
            const auto sel = ModelSelect(sets[i]);
            if (i == 0) {
                result = sel;
                continue;
            }
            // The standard set algorithms must not write into a range they are reading, so each
            // step builds a new set and then replaces result.
            std::set<int> next;
            switch (sets[i].SearchType % 10) {
                case 1: std::set_intersection(result.begin(), result.end(), sel.begin(), sel.end(), std::inserter(next, next.end())); break;
                case 2: std::set_union(result.begin(), result.end(), sel.begin(), sel.end(), std::inserter(next, next.end())); break;
                case 3: std::set_difference(result.begin(), result.end(), sel.begin(), sel.end(), std::inserter(next, next.end())); break;
                default: next = result; break;
            }
            result = next;
        }
        std::vector<uint32_t> addrs;
        for (int r : result) addrs.push_back(addr_of_[size_t(r)]);
        // Sorted because ExpectAgreement compares whole vectors, so the search has to print its
        // addresses in ascending order as well.
        std::sort(addrs.begin(), addrs.end());
        return addrs;
    }

    // Saves the sets as Q.SET with the engine's own writer and runs the search on that file. Q.SET
    // stays behind, and several tests run the program on it again or make damaged copies of it.
    CommandResult RunSearch(const std::vector<SearchSetData>& sets, const std::string& extra = " --addresses",
                            const char* stderr_to = "2>/dev/null") {
        SetQuery(sets);
        {
            plat::File f;
            // EXPECT is used because the ASSERT macros return without a value and so cannot stand
            // in a function that returns a result.
            EXPECT_TRUE(f.open("Q.SET", "w"));
            EXPECT_EQ(dk::WriteSetFile(f), 1);
        }
        const char* bin = std::getenv("DELVEKIT_BIN");
        const std::string exe = std::string(bin ? bin : "bin") + "/delvekit-search";
        return RunCommand(exe + " DB " + Drive() + " Q.SET" + extra, stderr_to);
    }

    void ExpectAgreement(const std::vector<SearchSetData>& sets) {
        const auto expected = ModelAddresses(sets);
        const auto r = RunSearch(sets);
        ASSERT_EQ(r.status, 0) << r.out;
        std::istringstream in(r.out);
        // The output starts with the count, followed by the addresses. Both are checked, so a
        // right count over wrong records fails too.
        size_t count = 0;
        in >> count;
        std::vector<uint32_t> got;
        for (uint32_t a; in >> a;) got.push_back(a);
        EXPECT_EQ(count, expected.size());
        EXPECT_EQ(got, expected);
        EXPECT_FALSE(Exists(dk::Lfile));  // the batch run deletes its temporary files
    }

    // Makes one random set with the given logic. Range ends are clamped to the last term. Cases 4
    // and 5 both fall to the default, so a third of the sets are single words. Build must have
    // filled terms_, since an empty index would mean a remainder by zero.
    SearchSetData RandomSet(int logic, std::mt19937& rng) const {
        const size_t nw = terms_[1].size(), ny = terms_[2].size(), nt = terms_[3].size();
        switch (Rand(rng) % 6) {
            case 0: {  // a word range
                const size_t a = Rand(rng) % nw, b = std::min(nw - 1, a + Rand(rng) % 5);
                return TermSet(1, a, b, logic);
            }
            case 1: {  // a numeric range
                const size_t a = Rand(rng) % ny, b = std::min(ny - 1, a + Rand(rng) % 25);
                return TermSet(2, a, b, logic);
            }
            case 2: {  // adjacency, frequent words more often
                const size_t a = Rand(rng) % std::min<size_t>(nw, 12), b = Rand(rng) % std::min<size_t>(nw, 12);
                // TermSet gets the same term twice, so SearchType stays without the 10 of a range.
                // Term2 and Address2 then name the second word, and the nonzero AdjDist is what
                // makes the set an adjacency.
                SearchSetData s = TermSet(1, a, a, logic);
                s.Term2 = terms_[1][b].term;
                s.Address2 = int32_t(dk::Index[1].MainOffset + terms_[1][b].addr);
                s.Count2 = int32_t(terms_[1][b].count);
                s.AdjDist = int16_t(1 + Rand(rng) % 9);
                return s;
            }
            case 3: {  // year table
                const size_t a = Rand(rng) % nt, b = std::min(nt - 1, a + Rand(rng) % 3);
                SearchSetData s = TermSet(3, a, b, logic);
                // TermSet leaves Term2 empty for a single term, but a year-table set needs both
                // ends, so 1990 alone becomes the range 1990 to 1990.
                if (a == b) {  // a range from a year to itself
                    s.Term2 = s.Term1;
                    s.Address2 = s.MainAddr;
                    s.SearchType = int16_t(logic + 10);
                }
                return s;
            }
            default: {  // a single word
                const size_t a = Rand(rng) % nw;
                return TermSet(1, a, a, logic);
            }
        }
    }

    // Runs queries of 1 to 14 sets. The first has logic 0, the others 1 to 3 for AND, OR and NOT.
    // The trace names the failing query, which the seed allows to be repeated.
    void RandomQueries(int queries, uint32_t seed) {
        std::mt19937 rng(seed);
        for (int q = 0; q < queries; ++q) {
            const int n = 1 + int(Rand(rng) % 14);
            std::vector<SearchSetData> sets{RandomSet(0, rng)};
            for (int s = 1; s < n; ++s) sets.push_back(RandomSet(1 + int(Rand(rng) % 3), rng));
            SCOPED_TRACE("query " + std::to_string(q));
            ExpectAgreement(sets);
            // A fatal failure leaves only ExpectAgreement, so the loop has to stop itself. After a
            // plain mismatch the remaining queries still run.
            if (HasFatalFailure()) return;
        }
    }

    dkbuild::DbReader reader_;
    std::array<std::vector<dkbuild::TermEntry>, 4> terms_;
    std::vector<ModelRecord> model_;
    std::vector<uint32_t> addr_of_;
};

TEST_F(BatchTest, SmallDatabase) {
    Build(300, 40, 1);
    RandomQueries(12, 11);
}

TEST_F(BatchTest, MediumDatabase) {
    Build(4000, 400, 2);
    RandomQueries(10, 22);
}

TEST_F(BatchTest, LargeDatabaseWithBigSetsAndResults) {
    dk::sort_limits() = saved_;  // the program's own block sizes
    Build(40000, 3000, 3);
    size_t last = 0;  // the first word range of more than 72,000 postings
    while (last + 1 < terms_[1].size() && (terms_[1][last].addr - terms_[1][0].addr) / 8 + terms_[1][last].count <= 72000)
        ++last;
    const auto big = TermSet(1, 0, last, 0);
    // The loop above also stops at the last term, so this confirms that the limit was really
    // passed and the big case is being tested.
    ASSERT_GT(big.Count, 72000);
    ExpectAgreement({big});
    EXPECT_GT(ModelAddresses({big}).size(), 24000u);
    RandomQueries(6, 33);
}

TEST_F(BatchTest, ExitStatusAndMessages) {
    Build(50, 10, 4);
    const char* bin = std::getenv("DELVEKIT_BIN");
    const std::string exe = std::string(bin ? bin : "bin") + "/delvekit-search";
    EXPECT_EQ(RunCommand(exe).status, 2);
    EXPECT_EQ(RunCommand(exe + " --help").status, 0);
    // Besides checking the count, this run leaves the Q.SET that the damaged copies below are made
    // from.
    auto ok = RunSearch({TermSet(1, 0, 0, 0)}, "");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(std::stoul(ok.out), ModelAddresses({TermSet(1, 0, 0, 0)}).size());
    // A file whose identification no longer matches, a file that is not a set file, a
    // missing configuration.
    std::string text;
    {
        std::ifstream in("Q.SET");
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    const size_t bytes = text.find(" bytes");
    // Finds the first digit of the number before " bytes". Putting a 9 there changes the recorded
    // size, for example from 4096 to 94096, while the rest of the file stays as it was.
    const size_t digit = text.rfind(' ', bytes - 1) + 1;
    dir_->write("BAD.SET", text.substr(0, digit) + "9" + text.substr(digit));
    EXPECT_EQ(RunCommand(exe + " DB " + Drive() + " BAD.SET").status, 1);
    dir_->write("BAD.SET", "NOT A SET FILE\n");
    EXPECT_EQ(RunCommand(exe + " DB " + Drive() + " BAD.SET").status, 1);
    // Q.SET itself is good here, so only the missing configuration can cause the failure. Failures
    // of a run give status 1, while a wrong command line gives 2.
    EXPECT_EQ(RunCommand(exe + " NOSUCH " + Drive() + " Q.SET").status, 1);
    EXPECT_EQ(RunCommand(exe + " DB " + Drive() + " NOSUCH.SET").status, 1);
}

// Two postings of a term changed to record addresses past the end of the record file:
// the search says so (set and files) and exits 1, instead of counting records that do
// not exist.
TEST_F(BatchTest, DamagedPostingIsReportedNotCounted) {
    Build(300, 40, 5);
    // At least 3 postings are needed, so that the two overwritten ones both belong to this term
    // and one good posting remains.
    size_t term = 0;
    while (terms_[1][term].count < 3) ++term;
    const SearchSetData set = TermSet(1, term, term, 0);
    {
        plat::File post;
        ASSERT_TRUE(post.open(dk::DbName[dk::kPostingFile], "r+b"));
        for (const uint32_t bad : {2147483647u, 15728640u}) {
            // The first bad address goes into the list's first posting and the second one 8 bytes
            // on, into the next. Only the 4 bytes of the record address, which come first in a
            // posting, are replaced.
            const int64_t at = set.MainAddr + (bad == 15728640u ? 8 : 0);
            ASSERT_TRUE(post.seek(at));
            ASSERT_EQ(post.write(&bad, 4), 4u);
        }
    }
    // The check file finds the damage first (the search names the file and the bytes)...
    {
        SetQuery({set});
        const auto r = RunSearch({set}, "", "2>&1");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("SET 1: E:\\DB.PST DOES NOT MATCH ITS CHECK FILE E:\\DB.CRC IN BYTES "), std::string::npos)
            << r.out;
    }
    // ... and without it the record check does.
    std::filesystem::remove(dir_->path() / "DB.CRC");
    for (const char* extra : {"", " --addresses"}) {
        SCOPED_TRACE(extra);
        SetQuery({set});
        const auto r = RunSearch({set}, extra, "2>&1");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("SET 1: A POSTING IN E:"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("LIES OUTSIDE THE RECORD FILE E:"), std::string::npos) << r.out;
        // The damaged address must not be printed as if it were a hit.
        EXPECT_EQ(r.out.find("2147483647"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("DATABASE NOT VERIFIED: NO E:\\DB.CRC"), std::string::npos) << r.out;
        EXPECT_FALSE(Exists(dk::Lfile));
    }
}

// The check file's own CRC is verified only when a block does not match: a damaged CRC of
// a block the search reads fails it naming the check file, one of a block it does not read
// changes nothing.
TEST_F(BatchTest, DamagedCheckFileIsNamedWhereItsCrcIsRead) {
    Build(300, 40, 5);
    size_t term = 0;
    while (terms_[1][term].count < 3) ++term;
    const SearchSetData set = TermSet(1, term, term, 0);
    SetQuery({set});
    const auto sound = RunSearch({set}, "", "2>&1");
    ASSERT_EQ(sound.status, 0) << sound.out;
    const auto crc_path = dir_->path() / "DB.CRC";
    const std::string original = dkt::ReadFile(crc_path);
    uint32_t parts = 0;
    std::memcpy(&parts, original.data() + 8, 4);
    // Blocks are 1024 bytes. A list at 5000 with 40 postings ends at byte 5319 and so lies in
    // blocks 4 and 5. The - 1 takes the last byte of the list, so one that ends exactly on a block
    // boundary does not count the next block.
    const size_t list_first = size_t(set.MainAddr) / 1024, list_last = (size_t(set.MainAddr) + 8 * size_t(set.Count) - 1) / 1024;
    ASSERT_GT(list_first, 0u);  // block 0 is not the list's
    struct Case {
        const char* name;
        size_t block;  // of the posting file, whose CRC is flipped
        bool fails;
    };
    const Case cases[] = {
        {"a block the search reads", list_last, true},
        {"a block the search does not read", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = original;
        // The CRCs start after 32 bytes of header and 32 bytes for each part, 4 bytes per block:
        // with 3 parts, block 5 is at 32 + 96 + 20 = 148. Each case starts from a fresh copy, so
        // only one CRC is wrong at a time.
        damaged[32 + 32 * size_t(parts) + 4 * c.block] ^= 0x10;  // the posting file's part comes first
        dkt::WriteFile(crc_path, damaged);
        const auto r = RunSearch({set}, "", "2>&1");
        if (c.fails) {
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_NE(r.out.find("SET 1: THE CHECK FILE E:\\DB.CRC IS DAMAGED: its own CRC does not match"),
                      std::string::npos)
                << r.out;
        } else {
            EXPECT_EQ(r.status, 0) << r.out;
            // Standard error is part of both outputs, so this also shows that no extra message
            // appears.
            EXPECT_EQ(r.out, sound.out);
        }
    }
    dkt::WriteFile(crc_path, original);
}

// Under a file-size limit the search's write fails like a full disk: a message, exit 1,
// no partial "leftside.gbg" (the process is not ended by SIGXFSZ). The addresses are asked
// for, so that the result is written (a count alone writes no result file).
TEST_F(BatchTest, FileSizeLimitIsReportedLikeAFullDisk) {
    Build(300, 40, 6);
    // This run without a limit writes Q.SET and shows how many hits there are. The limited run
    // reuses the file, so the limit touches only what the search writes.
    const auto r = RunSearch({TermSet(1, 0, 0, 0)}, "", "2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_GT(std::stoul(r.out), 1024u / 8) << "the result must not fit the limit";
    const char* bin = std::getenv("DELVEKIT_BIN");
    const std::string exe = std::string(bin ? bin : "bin") + "/delvekit-search";
    // The shell's limit counts 512-byte blocks, so 2 means 1024 bytes, or 128 entries of 8 bytes.
    // Through exec the search takes the shell's place, and death by a signal would show as status
    // -1 instead of 1.
    const auto limited = RunCommand("ulimit -f 2; exec " + exe + " DB " + Drive() + " Q.SET --addresses", "2>&1");
    EXPECT_EQ(limited.status, 1) << limited.out;
    EXPECT_NE(limited.out.find("COULD NOT WRITE"), std::string::npos) << limited.out;
    EXPECT_NE(limited.out.find("DISK FULL"), std::string::npos) << limited.out;
    for (const char* f : {"leftside.gbg", "riteside.gbg", "hits.gbg", "merged.txt"}) EXPECT_FALSE(Exists(f)) << f;
}

}  // namespace
}  // namespace et

namespace et {
namespace {

// DELVEKIT_BIN names the directory of the programs, not the program itself; without it, bin under
// the current directory is used.
std::string SearchExe() {
    const char* bin = std::getenv("DELVEKIT_BIN");
    return std::string(bin ? bin : "bin") + "/delvekit-search";
}

// A newline at the end adds no empty last line, so the size can be compared directly with the
// number of rows; empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A typed query counts what the same sets give when saved by the program, --save writes
// a file that File/Load reads and that gives the count again, and the model agrees.
TEST_F(BatchTest, TypedQueryMatchesTheSetsOfTheProgram) {
    Build(2000, 120, 7);
    const std::string w0 = Trim(terms_[1][0].term), w1 = Trim(terms_[1][1].term), w5 = Trim(terms_[1][5].term);
    const std::string y_lo = Trim(terms_[2][3].term), y_hi = Trim(terms_[2][20].term);
    // Gives four sets, read left to right with logic 0, 1, 2 and 3. The lower-case "words" checks
    // that index names match in either case. The query is put in single quotes below, which keeps
    // the shell from taking > as a redirection.
    const std::string query = "WORDS=" + w0 + " ADJ2 " + w1 + " AND YEAR>=" + y_lo + " OR words=" + w5 +
                              " NOT YEAR=" + y_lo + ".." + y_hi;
    const std::string base = SearchExe() + " DB " + Drive();
    const auto typed = RunCommand(base + " --query '" + query + "' --save SAVED.SET --addresses");
    ASSERT_EQ(typed.status, 0) << typed.out;
    // The same sets as the term browser makes them.
    SearchSetData adj = TermSet(1, 0, 0, 0);
    adj.Term2 = terms_[1][1].term;
    adj.Address2 = int32_t(dk::Index[1].MainOffset + terms_[1][1].addr);
    adj.Count2 = int32_t(terms_[1][1].count);
    adj.AdjDist = 2;
    SearchSetData from = TermSet(2, 3, terms_[2].size() - 1, 1);
    from.Address2 = 0;  // at or above: no second address
    std::vector<SearchSetData> sets{adj, from, TermSet(1, 5, 5, 2), TermSet(2, 3, 20, 3)};
    // TermSet does not fill the data field number, so it is copied from the index before the sets
    // are written and compared line by line with the loaded ones.
    for (auto& s : sets) s.DataFieldNum = dk::Index[size_t(s.IndexNum)].DataFieldNum;
    const auto saved = RunSearch(sets);
    ASSERT_EQ(saved.status, 0) << saved.out;
    EXPECT_EQ(typed.out, saved.out);
    const auto model = ModelAddresses(sets);
    EXPECT_EQ(Lines(typed.out).size(), model.size() + 1);
    EXPECT_EQ(std::stoul(typed.out), model.size());
    // The saved file: loaded as File/Load loads it, the same sets; run, the same hits.
    {
        // RunSearch left its own four sets in the engine; clearing the number ensures that the
        // four counted below come from SAVED.SET.
        dk::NumSets = 0;
        plat::File f;
        ASSERT_TRUE(f.open_host((dir_->path() / "SAVED.SET").string(), "r"));
        ASSERT_EQ(dk::ReadSetFile(f), dk::kSetFileLoaded);
        ASSERT_EQ(dk::NumSets, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(dk::FormatSetLine(dk::SearchSet[size_t(i)]), dk::FormatSetLine(sets[size_t(i)])) << i;
    }
    const auto again = RunCommand(base + " SAVED.SET --addresses");
    EXPECT_EQ(again.out, typed.out);
}

TEST_F(BatchTest, RecordsAsJsonAndTsvAndTheIndexes) {
    Build(400, 30, 8);
    const std::string base = SearchExe() + " DB " + Drive();
    const std::string word = Trim(terms_[1][2].term);
    const std::vector<SearchSetData> sets{TermSet(1, 2, 2, 0)};
    const auto model = ModelAddresses(sets);
    ASSERT_GT(model.size(), 3u);
    // The model yields addresses but the output shows IDs, so each address is traced back to its
    // row and written in the same form as in Build.
    std::set<std::string> ids;
    for (uint32_t a : model)
        for (size_t r = 0; r < addr_of_.size(); ++r)
            if (addr_of_[r] == a) {
                char id[32];
                std::snprintf(id, sizeof id, "R%06zu", r);
                ids.insert(id);
            }
    const auto json = RunCommand(base + " --query 'WORDS=" + word + "' --format json --output - | jq -r .ID");
    ASSERT_EQ(json.status, 0) << json.out;
    const auto json_ids = Lines(json.out);
    EXPECT_EQ(std::set<std::string>(json_ids.begin(), json_ids.end()), ids);
    EXPECT_EQ(json_ids.size(), ids.size());  // one object per hit record
    // The order of the redirections matters: standard error is first sent to the pipe, then
    // standard output is discarded. The empty second argument keeps RunCommand from adding a
    // redirection of its own.
    const auto count = RunCommand(base + " --query 'WORDS=" + word + "' --format json 2>&1 >/dev/null", "");
    EXPECT_EQ(std::stoul(count.out), model.size());  // the count on standard error

    const auto tsv = RunCommand(base + " --query 'WORDS=" + word + "' --format tsv --output OUT.TSV");
    ASSERT_EQ(tsv.status, 0) << tsv.out;
    std::ifstream in(dir_->path() / "OUT.TSV");
    std::stringstream ss;
    ss << in.rdbuf();
    const auto rows = Lines(ss.str());
    ASSERT_EQ(rows.size(), model.size() + 1);
    EXPECT_EQ(rows[0], "ID\tText\tYear\tSpan");
    // An ID is R and six digits, so the first 7 characters of a row are its ID column.
    EXPECT_TRUE(ids.count(rows[1].substr(0, 7))) << rows[1];

    const auto indexes = RunCommand(base + " --list-indexes");
    EXPECT_EQ(indexes.status, 0);
    EXPECT_EQ(Lines(indexes.out)[1], "WORDS\ttext\t" + std::to_string(terms_[1].size()) + "\tText");
    const auto terms = RunCommand(base + " --terms words --limit 3");
    EXPECT_EQ(Lines(terms.out), (std::vector<std::string>{Trim(terms_[1][0].term) + "\t" + std::to_string(terms_[1][0].count),
                                                          Trim(terms_[1][1].term) + "\t" + std::to_string(terms_[1][1].count),
                                                          Trim(terms_[1][2].term) + "\t" + std::to_string(terms_[1][2].count)}));
    // The listing starts at the given term, so starting from the last year leaves one line.
    const auto years = RunCommand(base + " --terms YEAR " + Trim(terms_[2].back().term));
    EXPECT_EQ(Lines(years.out).size(), 1u);
}

TEST_F(BatchTest, UsageErrorsOfTheCommandLine) {
    Build(50, 10, 9);
    const std::string base = SearchExe() + " DB " + Drive();
    // Positions in messages count from 1: in WORDS=QA XOR the X is character 10. An unknown term
    // is no usage error, so it gives status 0 with a message; QZZZZ cannot occur, since a
    // vocabulary of 10 yields only QA to QJ.
    const struct {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {" --query 'WORDS=QA XOR WORDS=QB'", 2, "at character 10"},
        {" --query 'NOSUCH=QA'", 2, "no index named NOSUCH"},
        {" --query 'WORDS=QA ADJ12 QB'", 2, "1 to 9"},
        {" --query 'WORDS=QZZZZ'", 0, "no such term in WORDS: QZZZZ"},
        {" Q.SET --query 'WORDS=QA'", 2, "unexpected argument Q.SET"},
        {"", 2, "one of SETFILE"},
        {" --terms WORDS --limit x", 2, "--limit"},
        {" --query WORDS=QA --format xml", 2, "text, tsv or json"},
        {" --query WORDS=QA --count --addresses", 2, "--count"},
        {" --list-indexes --save X.SET", 2, "--save"},
        {" --terms NOSUCH", 2, "no index named"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = RunCommand(base + c.args, "2>&1");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace et

// A small database damaged a few hundred times (with a fixed seed): every file truncated,
// bits flipped, stretches zeroed, huge counts and addresses written. Over each copy the
// search, the checker and a scripted session of the program run to their end without a
// crash, and no copy gives a result that differs from the sound one unless the search, the
// start-up or the checker says something is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "delvekit.h"
#include "formats/checkfile.h"
#include "formats/skipfile.h"
#include "harness.h"
#include "main/main.h"
#include "platform/pckeys.h"
#include "platform/platform.h"
#include "srch/srch.h"

namespace fs = std::filesystem;

namespace {

using dkt::ReadFile;
using dkt::WriteFile;

struct KeptReport : dk::SearchReport {
    std::vector<std::string> said, unverified_parts;
    void notice(const std::string& text) override { said.push_back(text); }
    void failure(const std::string& text) override { said.push_back(text); }
    void unverified(const std::string& text) override { unverified_parts.push_back(text); }
};

struct Outcome {
    bool started = false;
    int32_t hits = 0;
    std::vector<uint32_t> addresses;
    bool beyond_records = false;  // a hit names a record past the end of the record file
    std::vector<std::string> messages;  // from start-up and from the search
    std::vector<std::string> unverified;  // what the search could not verify
};

dkbuild::DbDefinition Definition() {
    dkbuild::DbDefinition def;
    def.title = "DAMAGE TEST";
    def.base = "DB";
    def.fields = {{"ID", 8, 'A', ""}, {"Text", 300, 'A', ""}, {"Span", 9, 'A', ""}};
    def.indexes = {{"WORDS", '3', {1}, dkbuild::TermMode::Words, {}, -2, ""},
                   {"ID", '3', {0}, dkbuild::TermMode::Whole, {}, -2, ""},
                   {"year_table", '1', {2}, dkbuild::TermMode::Years, {}, -2, ""}};
    def.formats = {{"ID", {{1, 1, 8}, {2, 10, 60}}}};
    def.year_table = dkbuild::YearTableDef{2};
    def.help_general = "Damage test database.";
    def.block_size = 13;
    return def;
}

std::vector<dkbuild::Record> Records() {
    static const char* const kWords[] = {"ARC", "BOW", "CUP", "DIE", "EEL", "FIG", "GNU", "HUT"};
    std::mt19937 rng(7);
    std::vector<dkbuild::Record> recs;
    for (int i = 0; i < 30; ++i) {
        std::string text;
        for (int k = 0, n = 4 + static_cast<int>(rng() % 12); k < n; ++k) text += std::string(k ? " " : "") + kWords[rng() % 8];
        const int y = 1990 + static_cast<int>(rng() % 8);
        char id[8];
        std::snprintf(id, sizeof id, "R%03d", i);
        recs.push_back({{{0, id}, {1, text}, {2, std::to_string(y) + "-" + std::to_string(y + static_cast<int>(rng() % 3))}}, ""});
    }
    return recs;
}

// The query of every run: two words joined by OR, an adjacency pair, and a year range,
// taken from the sound database's index.
std::vector<dk::SearchSetData> Query(const fs::path& sound) {
    dkbuild::DbReader db;
    std::string error;
    EXPECT_TRUE(db.open((sound / "DB.cfg").string(), sound.string(), &error)) << error;
    const auto terms = db.terms(0).value_or(std::vector<dkbuild::TermEntry>{});
    EXPECT_GE(terms.size(), 4u);
    const uint32_t main = db.config().indexes[0].main;
    auto term = [&](size_t i, int logic) {
        dk::SearchSetData s;
        s.IndexName = "WORDS";
        s.IndexNum = 0;
        s.Term1 = terms[i].term;
        s.Count = static_cast<int32_t>(terms[i].count);
        s.MainAddr = static_cast<int32_t>(main + terms[i].addr);
        s.Logic = s.SearchType = static_cast<int16_t>(logic);
        return s;
    };
    std::vector<dk::SearchSetData> q{term(0, 0), term(1, 2)};
    auto adj = term(2, 2);
    adj.Term2 = terms[3].term;
    adj.Count2 = static_cast<int32_t>(terms[3].count);
    adj.Address2 = static_cast<int32_t>(main + terms[3].addr);
    adj.AdjDist = 2;
    q.push_back(adj);
    dk::SearchSetData years;
    years.IndexName = "year_table";
    years.IndexNum = 2;
    years.IndexType = '1';
    years.Term1 = "1992";
    years.Term2 = "1993";
    years.Logic = 2;
    years.SearchType = 12;
    q.push_back(years);
    return q;
}

// A query that looks records up in a long list through the skip file: eight records by
// their identifiers (OR), then AND a word whose list is far longer than that result.
std::vector<dk::SearchSetData> ProbingQuery(const fs::path& sound) {
    dkbuild::DbReader db;
    std::string error;
    EXPECT_TRUE(db.open((sound / "DB.cfg").string(), sound.string(), &error)) << error;
    const auto words = db.terms(0).value_or(std::vector<dkbuild::TermEntry>{});
    const auto ids = db.terms(1).value_or(std::vector<dkbuild::TermEntry>{});
    EXPECT_GE(words.size(), 1u);
    EXPECT_GE(ids.size(), 8u);
    auto set = [&](int ix, const dkbuild::TermEntry& t, int logic) {
        dk::SearchSetData s;
        s.IndexName = ix == 0 ? "WORDS" : "ID";
        s.IndexNum = static_cast<int16_t>(ix);
        s.Term1 = t.term;
        s.Count = static_cast<int32_t>(t.count);
        s.MainAddr = static_cast<int32_t>(db.config().indexes[static_cast<size_t>(ix)].main + t.addr);
        s.Logic = s.SearchType = static_cast<int16_t>(logic);
        return s;
    };
    std::vector<dk::SearchSetData> q;
    constexpr int kAnd = 1, kOr = 2;
    for (size_t i = 0; i < 8; ++i) q.push_back(set(1, ids[i * ids.size() / 8], i == 0 ? 0 : kOr));
    q.push_back(set(0, words[0], kAnd));
    return q;
}

Outcome Search(const fs::path& dir, const std::vector<dk::SearchSetData>& query, const dk::SearchOptions& options = {}) {
    Outcome o;
    fs::current_path(dir);  // the configuration file and the temporary hit files are there
    dkt::install_headless({}, false);
    dk::ResetSession();
    dk::ExitMessages().clear();
    try {
        dk::StartUpBatch({"delvekit-search", "DB", "E=" + dir.string()});
        o.started = true;
    } catch (const plat::ProgramExit&) {
        o.messages = dk::ExitMessages();
        return o;
    }
    for (size_t s = 0; s < query.size(); ++s) dk::SearchSet[s] = query[s];
    dk::NumSets = static_cast<int16_t>(query.size());
    KeptReport report;
    o.hits = dk::ExecuteSearch(report, options);
    for (size_t i = 0; i < dk::HitBuffer.size() && o.hits > 0 && i < static_cast<size_t>(o.hits); ++i)
        o.addresses.push_back(dk::HitBuffer[i].RecordAddr);
    const int64_t records = dk::DBFile[dk::kRecordFile].size();
    for (const auto& e : dk::HitBuffer)
        o.beyond_records = o.beyond_records || int64_t{e.RecordAddr} + e.RecordLen > records;
    o.messages = report.said;
    o.unverified = report.unverified_parts;
    dk::DeleteTempFiles();
    return o;
}

// A session: Add a set (first index, a typed term), Search, Display, a full record, help,
// then Esc and Quit; keys a damaged database does not expect are read by whatever screen
// it shows instead. Returns normally unless the program crashes or throws.
void Session(const fs::path& dir) {
    namespace k = dk::key;
    fs::current_path(dir);
    dkt::Script s;
    s.key('a').enter().keys("B").enter().key('s').enter().key('d').enter().ext(k::PgDn).ext(k::Down);
    s.esc().ext(k::F1).ext(k::PgDn).esc().esc().esc().key('q').esc().key('q');
    auto& backend = dkt::install_headless(std::move(s), false);
    (void)backend;
    try {
        const int status = dk::RunDelvekit({"C:\\DK\\DELVEKIT", "DB", "E=" + dir.string()});
        // A session that ends in failure says why.
        if (status != 0) {
            EXPECT_FALSE(dk::ExitMessages().empty()) << "a session ended " << status << " without a message";
        }
    } catch (const plat::ScriptExhausted&) {
    }
    dk::DeleteTempFiles();
}

std::string Damage(std::string bytes, int kind, std::mt19937& rng) {
    if (bytes.empty()) return bytes;
    const auto at = [&](size_t span) { return static_cast<size_t>(rng() % std::max<size_t>(1, bytes.size() - std::min(span, bytes.size()) + 1)); };
    switch (kind) {
        case 0:  // truncated
            bytes.resize(rng() % bytes.size());
            break;
        case 1:  // bits flipped
            for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) bytes[at(1)] ^= static_cast<char>(1 << (rng() % 8));
            break;
        case 2: {  // a stretch zeroed
            const size_t n = 1 + rng() % 64, p = at(n);
            for (size_t i = p; i < std::min(bytes.size(), p + n); ++i) bytes[i] = 0;
            break;
        }
        default: {  // a huge count or address over an aligned 32-bit word
            static const uint32_t kHuge[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00F00000u, 0x0001FFFFu};
            const uint32_t v = kHuge[rng() % 5];
            const size_t p = at(4) & ~size_t{3};
            for (size_t i = 0; i < 4 && p + i < bytes.size(); ++i) bytes[p + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
            break;
        }
    }
    return bytes;
}

// Makes copy a fresh copy of the sound database (beside it, which becomes the current
// directory), with the file name holding bytes instead, when a name is given.
void FreshCopy(const fs::path& sound, const fs::path& copy, const std::string& name = {},
               const std::string& bytes = {}) {
    fs::current_path(copy.parent_path());
    fs::remove_all(copy);
    fs::copy(sound, copy);
    if (!name.empty()) WriteFile(copy / name, bytes);
}

TEST(DamagedDatabase, EveryDamagedCopyEndsCleanlyAndNoWrongResultGoesUnsaid) {
    dkt::TempDir tmp;
    const fs::path sound = tmp.path() / "sound", copy = tmp.path() / "copy";
    ASSERT_TRUE(dkt::build_checked(Definition(), Records(), sound.string()).ok);
    const auto query = Query(sound);
    const Outcome truth = Search(sound, query);
    ASSERT_TRUE(truth.started) << (truth.messages.empty() ? "" : truth.messages[0]);
    ASSERT_GT(truth.hits, 0);
    ASSERT_TRUE(truth.messages.empty());

    const std::vector<std::string> names{"DB.cfg", "DB.PST", "DB.LV2", "DB.LV3", "DB.REC", "DB.HLP", "DB.YRS"};
    std::mt19937 rng(15);
    int copies = 0, refused = 0, failed = 0, differed = 0;
    for (const auto& name : names) {
        const std::string original = ReadFile(sound / name);
        for (int n = 0; n < 40; ++n, ++copies) {
            FreshCopy(sound, copy, name, Damage(original, n % 4, rng));
            const std::string what = name + " copy " + std::to_string(n) + " (damage " + std::to_string(n % 4) + ")";

            const Outcome got = Search(copy, query);
            const auto report = dkbuild::check_database((copy / "DB.cfg").string(), copy.string());
            Session(copy);

            if (!got.started) {
                ++refused;
                EXPECT_FALSE(got.messages.empty()) << what << ": start-up ended without a message";
                continue;
            }
            if (got.hits < 0) {
                ++failed;
                EXPECT_FALSE(got.messages.empty()) << what << ": the search failed without a message";
                continue;
            }
            // A record the record file does not hold is never counted without a word.
            EXPECT_TRUE(!got.beyond_records || !got.messages.empty())
                << what << ": a hit past the end of the record file, and the search says nothing";
            if (got.hits != truth.hits || got.addresses != truth.addresses) {
                ++differed;
                // A year flag changed from "*" to another byte is a sound table by the
                // format (any other byte means absent): the checker notes the odd byte.
                EXPECT_TRUE(!got.messages.empty() || !report.ok(name == "DB.YRS"))
                    << what << ": " << got.hits << " hits where the sound database has " << truth.hits
                    << ", and neither the search nor the checker says anything is wrong";
            }
        }
    }
    EXPECT_EQ(copies, 280);
    // The damage reaches every path: refused at start-up, failed searches, changed results.
    EXPECT_GT(refused, 0);
    RecordProperty("refused", refused);
    RecordProperty("failed", failed);
    RecordProperty("differed", differed);
}

// Counts the searches of damaged copies that said something and those whose result
// differed from the sound database's; a refused, failed or changed search must say why.
struct Tally {
    int said = 0, differed = 0;

    void Count(const Outcome& got, const Outcome& truth, const std::string& what) {
        if (!got.messages.empty()) ++said;
        if (!got.started || got.hits < 0) {
            EXPECT_FALSE(got.messages.empty()) << what << ": refused or failed without a message";
            return;
        }
        if (got.hits != truth.hits || got.addresses != truth.addresses) {
            ++differed;
            EXPECT_FALSE(got.messages.empty()) << what << ": " << got.hits << " hits where the sound database has "
                                               << truth.hits << ", and the search says nothing";
        }
    }
    void Record() const {
        ::testing::Test::RecordProperty("said", said);
        ::testing::Test::RecordProperty("differed", differed);
    }
};

// With the check file that every build writes, a damaged byte that the search reads is
// noticed by the search itself: over 600 damaged copies of the files a search reads (the
// configuration, postings, records, year table and the check file itself), no result
// differs from the sound one without a message from the start-up or the search.
TEST(DamagedDatabase, WithTheCheckFileNoChangedResultGoesUnsaidByTheSearch) {
    dkt::TempDir tmp;
    const fs::path sound = tmp.path() / "sound", copy = tmp.path() / "copy";
    ASSERT_TRUE(dkt::build_checked(Definition(), Records(), sound.string()).ok);
    ASSERT_TRUE(fs::exists(sound / "DB.CRC"));
    const auto query = Query(sound);
    const Outcome truth = Search(sound, query);
    ASSERT_TRUE(truth.started);
    ASSERT_GT(truth.hits, 0);
    ASSERT_TRUE(truth.messages.empty()) << truth.messages[0];

    const std::vector<std::string> names{"DB.cfg", "DB.PST", "DB.REC", "DB.YRS", "DB.CRC"};
    std::mt19937 rng(21);
    int copies = 0;
    Tally tally;
    for (const auto& name : names) {
        const std::string original = ReadFile(sound / name);
        for (int n = 0; n < 120; ++n, ++copies) {
            FreshCopy(sound, copy, name, Damage(original, n % 4, rng));
            const std::string what = name + " copy " + std::to_string(n) + " (damage " + std::to_string(n % 4) + ")";
            tally.Count(Search(copy, query), truth, what);
        }
    }
    EXPECT_EQ(copies, 600);
    EXPECT_GT(tally.said, 300);  // most damage is read by the search and said
    tally.Record();
}

// The skip file is covered by the check file too: over damaged copies of a skip file with
// lists (short lists in blocks of two postings, so that a lookup reads several block
// starts), a search that looks records up through it never gives a changed result without
// a word.
TEST(DamagedDatabase, WithTheCheckFileADamagedSkipFileChangesNoResultUnsaid) {
    dkt::TempDir tmp;
    const fs::path sound = tmp.path() / "sound", copy = tmp.path() / "copy";
    ASSERT_TRUE(dkt::build_checked(Definition(), Records(), sound.string()).ok);
    const auto skips = dkbuild::write_skip_file((sound / "DB.cfg").string(), sound.string(), 2, 2);
    ASSERT_TRUE(skips.ok) << skips.error;
    ASSERT_GT(skips.lists, 2);
    const auto query = ProbingQuery(sound);
    dk::SearchOptions probing;
    probing.probe_ratio = 2;
    const Outcome truth = Search(sound, query, probing);
    ASSERT_TRUE(truth.started);
    ASSERT_GT(truth.hits, 0);
    ASSERT_TRUE(truth.messages.empty()) << truth.messages[0];

    {  // a check file made before it covered the skip file: the skip file used, said unverified
        FreshCopy(sound, copy);
        std::string error;
        const auto cfg = dkbuild::read_config((copy / "DB.cfg").string(), &error);
        ASSERT_TRUE(cfg) << error;
        const auto parts = dkbuild::check_parts(*cfg, copy.string(), &error, dkbuild::CheckCover::AllButSkipFile);
        ASSERT_TRUE(parts) << error;
        WriteFile(copy / "DB.CRC", dk::fmt::EncodeCheckFile(*parts));
        const Outcome got = Search(copy, query, probing);
        EXPECT_EQ(got.hits, truth.hits);
        EXPECT_TRUE(got.messages.empty()) << got.messages[0];
        ASSERT_EQ(got.unverified.size(), 1u);
        EXPECT_NE(got.unverified[0].find("SKIP FILE NOT VERIFIED"), std::string::npos) << got.unverified[0];
        const auto report = dkbuild::check_database((copy / "DB.cfg").string(), copy.string());
        EXPECT_TRUE(report.ok()) << report.problems.front();
        const bool noted = std::any_of(report.notes.begin(), report.notes.end(), [](const std::string& n) {
            return n.find("does not cover the skip file") != std::string::npos;
        });
        EXPECT_TRUE(noted) << "the checker notes a check file that does not cover the skip file";
    }
    const std::string original = ReadFile(sound / "DB.SKP");
    // Besides random damage: each block start of the word's list one record address later,
    // which sends a lookup of that block's first record to the block before it.
    std::vector<std::string> damaged;
    const auto parsed = dk::fmt::SkipFile::Parse({reinterpret_cast<const uint8_t*>(original.data()), original.size()},
                                                 fs::file_size(sound / "DB.PST"));
    ASSERT_TRUE(parsed);
    const auto list = parsed->find(static_cast<uint64_t>(query.back().MainAddr), static_cast<uint32_t>(query.back().Count));
    ASSERT_TRUE(list);
    const size_t starts_at = static_cast<size_t>(list->starts.data() - reinterpret_cast<const uint8_t*>(original.data()));
    for (size_t j = 1; j < list->blocks(); ++j) {
        std::string bytes = original;
        const uint32_t later = list->start(j) + 1;
        std::memcpy(bytes.data() + starts_at + 4 * j, &later, sizeof later);
        damaged.push_back(bytes);
    }
    std::mt19937 rng(33);
    for (int n = 0; n < 160; ++n) damaged.push_back(Damage(original, n % 4, rng));
    Tally tally;
    for (size_t n = 0; n < damaged.size(); ++n) {
        FreshCopy(sound, copy, "DB.SKP", damaged[n]);
        tally.Count(Search(copy, query, probing), truth, "DB.SKP copy " + std::to_string(n));
    }
    EXPECT_GT(tally.said, 80);  // the search reads the skip file and says what does not match
    tally.Record();
}

}  // namespace

// The posting reader: both ways give the same entries, a list past the end of the file
// fails by name, a replaced posting file is opened again, and the automatic choice keeps
// mapping only when its measured chunks were clearly the faster.
#include <cstdlib>

#include "engine_fixture.h"
#include "formats/checkfile.h"
#include "srch/postingreader.h"

namespace et {
namespace {

using dk::srch::PostingReadTrial;
using dk::srch::PostingReadWay;

// Sets the reading setting for one test.
class WaySetting {
public:
    explicit WaySetting(const char* value) { ::setenv(dk::srch::kPostingReadSetting, value, 1); }
    ~WaySetting() { ::unsetenv(dk::srch::kPostingReadSetting); }
    WaySetting(const WaySetting&) = delete;
    WaySetting& operator=(const WaySetting&) = delete;
};

TEST(PostingReadSetting, NamesTheWay) {
    struct Case {
        const char* value;
        std::optional<PostingReadWay> way;
    };
    const Case cases[] = {
        {"copy", PostingReadWay::Copy}, {"map", PostingReadWay::Map}, {"auto", std::nullopt},
        {"", std::nullopt},             {"MAP", std::nullopt},        {"mapped", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(dk::srch::ParsePostingReadWay(c.value), c.way) << '"' << c.value << '"';
}

TEST(PostingReadTrial, KeepsMappingOnlyWhenClearlyFaster) {
    struct Case {
        const char* name;
        double copy_ns, map_ns;  // per posting, every sample alike but one slow outlier each
        PostingReadWay chosen;
    };
    const Case cases[] = {
        {"mapping twice as fast", 2.0, 1.0, PostingReadWay::Map},
        {"mapping a little faster (inside the margin)", 2.0, 1.9, PostingReadWay::Copy},
        {"equal", 2.0, 2.0, PostingReadWay::Copy},
        {"mapping slower", 1.0, 1.5, PostingReadWay::Copy},
    };
    for (const Case& c : cases) {
        PostingReadTrial trial;
        for (size_t i = 0; i + 1 < PostingReadTrial::kTrialChunks; ++i) {
            EXPECT_FALSE(trial.add(PostingReadWay::Copy, c.copy_ns)) << c.name;
            EXPECT_FALSE(trial.add(PostingReadWay::Map, c.map_ns)) << c.name;
        }
        EXPECT_FALSE(trial.add(PostingReadWay::Copy, 100 * c.copy_ns)) << c.name;  // the median ignores it
        EXPECT_EQ(trial.add(PostingReadWay::Map, 100 * c.map_ns), c.chosen) << c.name;
        EXPECT_FALSE(trial.add(PostingReadWay::Map, c.map_ns)) << c.name << ": chosen once";
    }
}

TEST(PostingReadTrial, WaysTakeTurns) {
    PostingReadTrial trial;
    EXPECT_EQ(trial.next_way(), PostingReadWay::Copy);
    EXPECT_EQ(trial.next_way(), PostingReadWay::Map);
    EXPECT_EQ(trial.next_way(), PostingReadWay::Copy);
}

class PostingReaderTest : public EngineTest, public ::testing::WithParamInterface<const char*> {
protected:
    dk::srch::PostingReader& Reader() {
        dk::srch::Postings().begin_search();
        return dk::srch::Postings();
    }
    // The message of the search failure that f() raises (empty when none).
    template <typename F>
    static std::string FailureOf(F f) {
        try {
            f();
        } catch (const dk::SearchError& e) {
            return e.what();
        }
        return {};
    }
};

TEST_P(PostingReaderTest, ReadsEveryListTheSameWay) {
    const WaySetting way(GetParam());
    std::vector<HitEntry> list;
    for (uint32_t i = 0; i < 100; ++i) list.push_back(H(16 + 24 * i, uint16_t(i % 7), 24));
    const Term t = AddTerm(list);
    OpenPostings();
    const dk::srch::PostingReader& reader = Reader();
    EXPECT_EQ(dk::srch::PostingReadWayName(reader.way()), std::string(GetParam()));
    std::vector<HitEntry> buffer(100);
    const auto whole = reader.read(t.addr, 100, buffer, 0);
    EXPECT_EQ(std::vector<HitEntry>(whole.begin(), whole.end()), list);
    // A read that does not start on an entry's boundary is copied either way.
    std::vector<uint8_t> bytes(8 * 3);
    std::memcpy(bytes.data(), list.data(), bytes.size());
    HitEntry odd[2];
    reader.read_into(t.addr + 4, 2, odd, 0);
    EXPECT_EQ(std::memcmp(odd, bytes.data() + 4, sizeof odd), 0);
    // In chunks, as the long lists are read.
    dk::srch::PostingChunks chunks(t.addr, 100, 0, std::span<HitEntry>(buffer).first(32));
    std::vector<HitEntry> seen;
    for (auto c = chunks.next(); !c.empty(); c = chunks.next()) seen.insert(seen.end(), c.begin(), c.end());
    EXPECT_EQ(seen, list);
}

TEST_P(PostingReaderTest, AListPastTheEndOfTheFileFailsItsSet) {
    const WaySetting way(GetParam());
    const Term t = AddTerm({H(16, 1, 24), H(40, 2, 24)});
    OpenPostings();
    const dk::srch::PostingReader& reader = Reader();
    std::vector<HitEntry> buffer(4);
    for (const auto& [offset, n] : {std::pair<int64_t, size_t>{t.addr, 3}, {t.addr + 8, 2}, {-8, 1}, {1 << 20, 1}}) {
        EXPECT_EQ(FailureOf([&] { (void)reader.read(offset, n, buffer, 2); }),
                  "SEARCH FAILED: POSTING FILE TOO SHORT FOR SEARCH SET 3")
            << offset << " " << n;
    }
    EXPECT_EQ(FailureOf([&] { dk::srch::PostingChunks(t.addr, 5, 0, buffer); }),
              "SEARCH FAILED: POSTING FILE TOO SHORT FOR SEARCH SET 1");
    EXPECT_EQ(reader.read(t.addr, 2, buffer, 0).size(), 2u);
}

TEST_P(PostingReaderTest, ChecksRecordsAgainstTheRecordFile) {
    const WaySetting way(GetParam());
    record_file_size = 1000;
    AddTerm({H(16, 1, 24)});
    OpenPostings();
    const dk::srch::PostingReader& reader = Reader();
    struct Case {
        HitEntry e;
        bool inside;
    };
    const Case cases[] = {{H(0, 0, 1000), true}, {H(976, 0, 24), true}, {H(977, 0, 24), false}, {H(1000, 0, 0), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(reader.records_inside(&c.e, 1), c.inside) << c.e.RecordAddr << "+" << c.e.RecordLen;
        EXPECT_EQ(FailureOf([&] { reader.check_records(&c.e, 1, 4); }).empty(), c.inside);
    }
    const HitEntry outside = H(977, 0, 24);
    EXPECT_EQ(FailureOf([&] { reader.check_records(&outside, 1, 4); }),
              "SEARCH FAILED: SET 5: A POSTING IN E:\\POST.DAT LIES OUTSIDE THE RECORD FILE E:\\REC.DAT");
}

// A posting file written again between searches (another size, other entries) is read anew,
// not through what the reader made of the old one.
TEST_P(PostingReaderTest, AChangedPostingFileIsOpenedAgain) {
    const WaySetting way(GetParam());
    const Term t = AddTerm({H(16, 1, 24), H(40, 2, 24)});
    OpenPostings();
    std::vector<HitEntry> buffer(3);
    EXPECT_EQ(Reader().read(t.addr, 2, buffer, 0)[1], H(40, 2, 24));
    dk::DBFile[dk::kPostingFile].close();
    AddTerm({H(64, 3, 24)});
    postings_[1] = H(88, 4, 24);
    OpenPostings();
    const auto got = Reader().read(t.addr, 3, buffer, 0);
    EXPECT_EQ(std::vector<HitEntry>(got.begin(), got.end()),
              (std::vector<HitEntry>{H(16, 1, 24), H(88, 4, 24), H(64, 3, 24)}));
}

// Every kind of query gives the same result whichever way the lists are read.
TEST_P(PostingReaderTest, SearchesAlikeEitherWay) {
    const WaySetting way(GetParam());
    std::vector<HitEntry> a, b;
    for (uint32_t r = 0; r < 3000; ++r) {
        a.push_back(H(16 + 24 * r, 3, 24));
        if (r % 3 == 0) b.push_back(H(16 + 24 * r, 5, 24));
    }
    const Term ta = AddTerm(a), tb = AddTerm(b);
    OpenPostings();
    for (const auto& sets : std::vector<std::vector<SearchSetData>>{
             {Single(ta, 0), Single(tb, 1)},
             {Single(ta, 0), Single(tb, 3)},
             {Adj(ta, tb, 2, 0)},
             {Range(ta, tb, 0)},
         }) {
        ExpectSearchMatchesModel(sets);
        if (HasFatalFailure()) return;
    }
}

// With a check file, every read that touches a damaged block fails naming its bytes, however
// many sound reads of the blocks around it (whose ends share its neighbours) came before,
// and again each time it is read: a block counts as verified only once it matched.
TEST_P(PostingReaderTest, ADamagedBlockFailsEveryReadOfItAfterSoundReadsAround) {
    const WaySetting way(GetParam());
    std::vector<HitEntry> list;
    for (uint32_t i = 0; i < 1000; ++i) list.push_back(H(16 + 24 * i, 1, 24));
    const Term t = AddTerm(list);
    ASSERT_EQ(t.addr, 0);
    {
        dk::fmt::CheckPartEntry part(dk::fmt::CheckedFile::Postings, dk::fmt::kCheckPostingBlock, 0);
        part.add({reinterpret_cast<const uint8_t*>(list.data()), list.size() * sizeof(HitEntry)});
        dkt::WriteFile(dir_->path() / "POST.CRC", dk::fmt::EncodeCheckFile({part}));
    }
    postings_[400].WordPos ^= 2;  // in block 3: bytes 3072 to 4095, entries 384 to 511
    OpenPostings();
    const std::string damaged = "SEARCH FAILED: SET 1: E:\\POST.DAT DOES NOT MATCH ITS CHECK FILE E:\\POST.CRC IN BYTES 3072 TO 4095";
    struct Case {
        size_t first, n;  // entries
        bool fails;
    };
    const Case cases[] = {
        {0, 384, false}, {512, 100, false}, {383, 1, false}, {384, 1, true}, {380, 8, true},
        {511, 2, true},  {0, 1000, true},   {384, 1, true},  {600, 400, false}, {0, 383, false},
    };
    std::vector<HitEntry> buffer(1000);
    for (const Case& c : cases) {
        const auto read = [&] { (void)Reader().read(int64_t(c.first * 8), c.n, buffer, 0); };
        EXPECT_EQ(FailureOf(read), c.fails ? damaged : "") << c.first << " " << c.n;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, PostingReaderTest, ::testing::Values("copy", "map"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
}  // namespace et

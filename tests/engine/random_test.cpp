// Randomised cross-check of the search against the model over synthetic posting files of
// three sizes, with the classic block sizes (many blocks, runs and merge passes) and with
// the default ones, the posting file copied and mapped.
#include <cstdlib>

#include "engine_fixture.h"
#include "srch/postingreader.h"

namespace et {
namespace {

struct Corpus {
    uint32_t records;
    int terms;
    int max_per_term;  // records per term at most (a few terms are much larger)
};

class RandomSearchTest : public EngineTest, public ::testing::WithParamInterface<std::tuple<int, bool, bool>> {
protected:
    void TearDown() override {
        ::unsetenv(dk::srch::kPostingReadSetting);
        EngineTest::TearDown();
    }
    // Terms of Zipf-like sizes over `records` records, 1 to 3 occurrences per record;
    // some lists stored in order, some not.
    std::vector<Term> MakeTerms(const Corpus& c, std::mt19937& rng) {
        std::vector<Term> terms;
        for (int t = 0; t < c.terms; ++t) {
            const uint32_t size = std::max<uint32_t>(1, uint32_t(c.max_per_term / (t + 1)));
            std::vector<HitEntry> list;
            for (uint32_t i = 0; i < size; ++i) {
                const uint32_t r = Rand(rng) % c.records;
                const int occurrences = 1 + int(Rand(rng) % 3);
                for (int k = 0; k < occurrences; ++k)
                    list.push_back(H(r * 24 + 16, uint16_t(Rand(rng) % 60), uint16_t(24 + r % 7)));
            }
            list = Sorted(list);
            if (t % 4 == 3) std::shuffle(list.begin(), list.end(), rng);
            if (t % 9 == 5) list.clear();
            terms.push_back(AddTerm(list));
        }
        return terms;
    }

    SearchSetData RandomSet(const std::vector<Term>& terms, int logic, std::mt19937& rng) {
        const size_t a = Rand(rng) % terms.size(), b = Rand(rng) % terms.size();
        switch (Rand(rng) % 8) {
            case 0:
            case 1: return Range(terms[std::min(a, b)], terms[std::max(a, b)], logic);
            case 2: return Adj(terms[a], terms[b], 1 + int(Rand(rng) % 9), logic);
            case 3: {
                SearchSetData s = Single(terms[a], logic);
                if (Rand(rng) % 3 == 0) s.SearchType = 0;  // no operator
                return s;
            }
            default: return Single(terms[a], logic);
        }
    }
};

TEST_P(RandomSearchTest, AgreesWithTheModel) {
    const auto [size, small_blocks, mapped] = GetParam();
    if (!small_blocks) dk::sort_limits() = saved_;
    ::setenv(dk::srch::kPostingReadSetting, mapped ? "map" : "copy", 1);
    const Corpus corpora[] = {{300, 25, 80}, {8000, 60, 6000}, {60000, 40, 70000}};
    const Corpus& c = corpora[size];
    std::mt19937 rng(1000u + uint32_t(size) * 7 + small_blocks);
    const auto terms = MakeTerms(c, rng);
    OpenPostings();
    const int queries = size == 2 ? 6 : 25;
    for (int q = 0; q < queries; ++q) {
        const int n = 1 + int(Rand(rng) % 14);
        std::vector<SearchSetData> sets{RandomSet(terms, 0, rng)};
        for (int s = 1; s < n; ++s) sets.push_back(RandomSet(terms, 1 + int(Rand(rng) % 3), rng));
        SCOPED_TRACE("query " + std::to_string(q) + " of " + std::to_string(n) + " sets");
        ExpectSearchMatchesModel(sets);
        if (n > 1) {  // riteside.gbg holds the last set's sorted hits, at least the first of each record
            const auto& last = sets.back();
            if (last.AdjDist == 0) {
                const auto rite = ReadHitFile(dk::Rfile);
                EXPECT_TRUE(std::is_sorted(rite.begin(), rite.end(), dk::SortsBefore));
                EXPECT_EQ(ModelDedup(rite), ModelDedup(Sorted(PostingsOf(last.MainAddr, last.Count))));
            }
        }
        if (HasFatalFailure()) return;
    }
}

// The large corpus must reach the cases that matter: a set of more than 72,000 postings
// and a result of more than 24,000 records.
TEST_F(RandomSearchTest, LargeCorpusReachesBigSetsAndResults) {
    std::mt19937 rng(5);
    const auto terms = MakeTerms({60000, 40, 70000}, rng);
    OpenPostings();
    ASSERT_GT(terms[0].count, 72000);
    ExpectSearchMatchesModel({Single(terms[0], 0), Single(terms[1], 2)});
    EXPECT_GT(dk::Hits, 24000);
    ExpectSearchMatchesModel({Range(terms[0], terms[3], 0), Single(terms[2], 3)});
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, bool, bool>>& p) {
    const char* const sizes[] = {"small", "medium", "large"};
    return std::string(sizes[std::get<0>(p.param)]) + (std::get<1>(p.param) ? "_classic_blocks" : "_default_blocks") +
           (std::get<2>(p.param) ? "_mapped" : "_copied");
}

INSTANTIATE_TEST_SUITE_P(Sizes, RandomSearchTest,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Bool(), ::testing::Bool()),
                         CaseName);

}  // namespace
}  // namespace et

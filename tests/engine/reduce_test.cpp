// Reducing a run of postings as it is read: the kernel with vector registers and the one
// without give the same result as the plain model, on every length and at every place of
// a descent.
#include "engine_fixture.h"
#include "srch/srch_internal.h"

namespace et {
namespace {

using dk::srch::Reduced;
using dk::srch::ReduceChunk;

// What a reduction must give: of each ordered stretch of the run (each entry not below the
// one before it), the first entry of each record in it.
std::vector<HitEntry> Model(const std::vector<HitEntry>& in, const HitEntry* prev, bool& ordered) {
    ordered = true;
    std::vector<HitEntry> out;
    const HitEntry* before = prev;
    for (const HitEntry& e : in) {
        const bool descent = before && dk::SortsBefore(e, *before);
        ordered &= !descent;
        if (!before || descent || e.RecordAddr != before->RecordAddr) out.push_back(e);
        before = &e;
    }
    return out;
}

// A run in sorted order: records with a few postings each, from `base` up.
std::vector<HitEntry> SortedRun(size_t n, uint32_t base, std::mt19937& rng) {
    std::vector<HitEntry> v;
    uint32_t addr = base;
    while (v.size() < n) {
        addr += 1 + Rand(rng) % 300;
        const auto len = static_cast<uint16_t>(addr % 5000);
        for (uint16_t pos = 0, k = static_cast<uint16_t>(1 + Rand(rng) % 5); k > 0 && v.size() < n; --k)
            v.push_back(H(addr, pos += static_cast<uint16_t>(1 + Rand(rng) % 9), len));
    }
    return v;
}

struct Damage {
    const char* name;
    void (*apply)(std::vector<HitEntry>&, size_t at);
};
const Damage kDamages[] = {
    {"none", [](std::vector<HitEntry>&, size_t) {}},
    {"a record before the one ahead", [](std::vector<HitEntry>& v, size_t at) { v[at].RecordAddr -= 1000; }},
    {"a word position back within a record",
     [](std::vector<HitEntry>& v, size_t at) {
         v[at] = v[at - 1];
         v[at - 1].WordPos = static_cast<uint16_t>(v[at].WordPos + 1);
     }},
    {"only the record length lower",
     [](std::vector<HitEntry>& v, size_t at) {
         v[at] = v[at - 1];
         v[at - 1].RecordLen = static_cast<uint16_t>(v[at].RecordLen + 1);
     }},
};

TEST(ReduceChunk, WideAndNarrowAgreeWithTheModel) {
    std::mt19937 rng(5);
    for (const uint32_t base : {0u, 0x7FFFFF00u, 0xFFFF0000u}) {  // the high bit of the record as a sign
        for (size_t n = 1; n <= 41; ++n) {
            for (const Damage& d : kDamages) {
                const bool damaged = d.apply != kDamages[0].apply;
                if (damaged && n < 2) continue;
                for (size_t at = 1; at < (damaged ? n : 2); ++at) {
                    std::vector<HitEntry> run = SortedRun(n + 1, base, rng);
                    const HitEntry prev = run[0];
                    run.erase(run.begin());
                    d.apply(run, at);
                    for (const HitEntry* p : {static_cast<const HitEntry*>(nullptr), &prev}) {
                        SCOPED_TRACE(testing::Message() << d.name << ", n " << n << " at " << at << " base " << base
                                                        << (p ? " after one" : ""));
                        bool ordered = false;
                        const std::vector<HitEntry> want = Model(run, p, ordered);
                        for (const bool wide : {false, true}) {
                            std::vector<HitEntry> out(n);
                            const Reduced r = ReduceChunk(run.data(), n, p, out.data(), UINT64_MAX, wide);
                            out.resize(r.kept);
                            EXPECT_EQ(out, want) << (wide ? "wide" : "narrow");
                            EXPECT_EQ(r.ordered, ordered) << (wide ? "wide" : "narrow");
                        }
                    }
                }
            }
        }
    }
}

// Only the kept entries' records are checked against the record file, in order or not.
TEST(ReduceChunk, FindsAKeptRecordPastTheEndOfTheRecordFile) {
    struct Case {
        const char* name;
        std::vector<HitEntry> run;
        bool inside;
    };
    const int64_t size = 200000;
    const Case cases[] = {
        {"all inside, far from the end", {H(10, 1, 50), H(10, 2, 50), H(900, 0, 60)}, true},
        {"the last record ends at the end", {H(10, 1, 50), H(size - 70000, 0, 65535), H(size - 400, 3, 400)}, true},
        {"the last record passes the end", {H(10, 1, 50), H(size - 300, 0, 301)}, false},
        {"a record starts at the end", {H(10, 1, 50), H(size, 0, 1)}, false},
        {"out of order, one past the end", {H(size + 5, 0, 1), H(10, 1, 50)}, false},
    };
    for (const Case& c : cases) {
        for (const bool wide : {false, true}) {
            std::vector<HitEntry> out(c.run.size());
            EXPECT_EQ(ReduceChunk(c.run.data(), c.run.size(), nullptr, out.data(), size, wide).records_inside, c.inside)
                << c.name << (wide ? ", wide" : ", narrow");
        }
    }
}

}  // namespace
}  // namespace et

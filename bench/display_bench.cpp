// Record display benchmark: times the browse list's PgDn, its G (go to record) to the last
// hit and the full display's + (next record) on a result that holds every record of a
// database. Run in a scratch directory (the hit file "leftside.gbg" is written there):
//   display_bench CFGBASE DRIVE [KEYS] [--reuse-hits]
// --reuse-hits takes the hit file a previous run wrote instead of walking the record file
// again (so that a run after the files' pages were dropped from the cache starts cold).
// The hit list is every record of the record file in file order, as a search that finds
// them all leaves it. The screen is the headless one: the times are the program's own work
// (reading the hit file and the records, building and drawing the lines), not a terminal's.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/main.h"
#include "platform/headless.h"
#include "platform/pckeys.h"
#include "show/show.h"
#include "srch/srch.h"
#include "utils/utils.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every record of the record file as a hit entry, written to the hit file; the first
// 24,000 go into the hit buffer.
int64_t WriteAllHits() {
    plat::File& recs = dk::DBFile[dk::kRecordFile];
    const int64_t size = recs.size();
    plat::File out;
    if (!out.open(dk::Lfile, "wb")) return -1;
    std::vector<dk::HitEntry> block;
    int64_t at = 0, count = 0;
    std::vector<uint8_t> head(2 + 4 * 512);
    dk::HitBuffer.clear();
    while (at + 2 <= size) {
        if (!recs.seek(at) || recs.read(head.data(), 2) != 2) break;
        const int n = head[0] | (head[1] << 8);
        const size_t table = 4 * static_cast<size_t>(n);
        if (head.size() < 2 + table) head.resize(2 + table);
        if (recs.read(head.data() + 2, table) != table) break;
        int64_t len = 2 + static_cast<int64_t>(table);
        for (int k = 0; k < n; ++k) len += head[4 + 4 * k] | (head[5 + 4 * k] << 8);
        const dk::HitEntry e{static_cast<uint32_t>(at), 0, static_cast<uint16_t>(len)};
        block.push_back(e);
        if (dk::HitBuffer.size() < dk::kHitBufferEntries) dk::HitBuffer.push_back(e);
        if (block.size() == 8000) {
            out.write(block.data(), block.size() * sizeof(dk::HitEntry));
            block.clear();
        }
        at += len;
        ++count;
    }
    out.write(block.data(), block.size() * sizeof(dk::HitEntry));
    return count;
}

// The hit file of an earlier run: Hits from its size, its first entries into the hit buffer.
int64_t ReuseHits() {
    plat::File in;
    if (!in.open(dk::Lfile, "rb")) return -1;
    const int64_t n = in.size() / static_cast<int64_t>(sizeof(dk::HitEntry));
    dk::HitBuffer.resize(static_cast<size_t>(std::min<int64_t>(n, dk::kHitBufferEntries)));
    const size_t bytes = dk::HitBuffer.size() * sizeof(dk::HitEntry);
    if (in.read(dk::HitBuffer.data(), bytes) != bytes) return -1;
    return n;
}

struct Timings {
    std::vector<double> ms;
    uint64_t max_blocks = 0;
};

class Script {
public:
    explicit Script(plat::HeadlessBackend& b) : b_(b) {}
    void Key(int code) { Step(plat::ScriptStep::Kind::Key, code); }
    void Ext(int code) { Step(plat::ScriptStep::Kind::ExtKey, code); }
    void Keys(const std::string& s) {
        for (char c : s) Key(static_cast<unsigned char>(c));
    }
    // Starts a timing: the clock and the hit blocks read now.
    void Start() {
        Check([this] {
            t0_ = Clock::now();
            blocks0_ = dk::HitBlocksRead();
        });
    }
    // Ends it into t.
    void Stop(Timings& t) {
        Check([this, &t] {
            t.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0_).count());
            t.max_blocks = std::max(t.max_blocks, dk::HitBlocksRead() - blocks0_);
        });
    }
    void StartNow() {
        t0_ = Clock::now();
        blocks0_ = dk::HitBlocksRead();
    }
    void Check(std::function<void()> fn) {
        plat::ScriptStep s;
        s.kind = plat::ScriptStep::Kind::Check;
        s.check = std::move(fn);
        b_.script.push_back(std::move(s));
    }

private:
    void Step(plat::ScriptStep::Kind kind, int code) {
        plat::ScriptStep s;
        s.kind = kind;
        s.code = code;
        b_.script.push_back(std::move(s));
    }
    plat::HeadlessBackend& b_;
    Clock::time_point t0_{};
    uint64_t blocks0_ = 0;
};

void Report(const char* what, Timings t) {
    if (t.ms.empty()) return;
    const double first = t.ms.front();
    std::sort(t.ms.begin(), t.ms.end());
    double sum = 0;
    for (double v : t.ms) sum += v;
    std::printf("| %-34s | %6zu | %9.3f | %9.3f | %9.3f | %9.3f | %6llu |\n", what, t.ms.size(),
                sum / static_cast<double>(t.ms.size()), t.ms[t.ms.size() / 2],
                t.ms[t.ms.size() * 99 / 100], first, static_cast<unsigned long long>(t.max_blocks));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: display_bench CFGBASE DRIVE [KEYS]\n");
        return 2;
    }
    const int keys = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2000;
    const bool reuse = argc > 4 && std::string(argv[4]) == "--reuse-hits";
    auto backend = std::make_unique<plat::HeadlessBackend>(false);
    plat::HeadlessBackend& b = *backend;
    plat::set_backend(std::move(backend));
    try {
        dk::StartUpBatch({"display_bench", argv[1], argv[2]});
    } catch (const plat::ProgramExit&) {
        for (const auto& m : dk::ExitMessages()) std::fprintf(stderr, "%s\n", m.c_str());
        return 1;
    }
    dk::SETVMODE(3);
    dk::Mouse = 0;
    const auto walk0 = Clock::now();
    const int64_t hits = reuse ? ReuseHits() : WriteAllHits();
    if (hits <= 0 || hits > INT32_MAX) {
        std::fprintf(stderr, "display_bench: no records, or the hit file cannot be written\n");
        return 1;
    }
    dk::Hits = static_cast<int32_t>(hits);
    dk::NumSets = 1;
    dk::SearchSet[0].Term1 = "THE";
    std::fprintf(stderr, "display_bench: %lld hits written in %.1f s\n", static_cast<long long>(hits),
                 std::chrono::duration<double>(Clock::now() - walk0).count());

    Timings open, pgdn, g_last, g_first, plus, end_key;
    Script s(b);
    s.Stop(open);  // the first poll: the list is on the screen
    for (int i = 0; i < keys; ++i) {
        s.Start();
        s.Ext(dk::key::PgDn);
        s.Stop(pgdn);
    }
    const std::string last = std::to_string(hits);
    for (int i = 0; i < 50; ++i) {
        s.Start();
        s.Key('g');
        s.Keys(last);
        s.Key(dk::key::Enter);
        s.Stop(g_last);
        s.Start();
        s.Key('g');
        s.Keys(std::to_string(1 + hits * i / 50));
        s.Key(dk::key::Enter);
        s.Stop(g_first);
    }
    for (int i = 0; i < 20; ++i) {
        s.Ext(dk::key::Home);
        s.Start();
        s.Ext(dk::key::End);
        s.Stop(end_key);
    }
    s.Key('g');
    s.Keys(std::to_string(std::max<int64_t>(1, hits - keys - 100)));
    s.Key(dk::key::Enter);
    s.Key(dk::key::Enter);  // the full display
    for (int i = 0; i < keys; ++i) {
        s.Start();
        s.Key('+');
        s.Stop(plus);
    }
    s.Key(dk::key::Esc);
    s.Key(dk::key::Esc);
    const auto t0 = Clock::now();
    s.StartNow();
    try {
        dk::BrowseRecords();
    } catch (const plat::ScriptExhausted&) {
        std::fprintf(stderr, "display_bench: the script ran out\n");
        return 1;
    }
    std::fprintf(stderr, "display_bench: whole run %.1f s\n",
                 std::chrono::duration<double>(Clock::now() - t0).count());
    std::printf("| keystroke (%lld hits) | count | mean ms | median ms | p99 ms | first ms | hit blocks read, most per key |\n",
                static_cast<long long>(hits));
    std::printf("|---|---|---|---|---|---|---|\n");
    Report("open the browse list (first page)", open);
    Report("PgDn in the browse list", pgdn);
    Report("G to the last hit", g_last);
    Report("G to a hit spread over the list", g_first);
    Report("End (last hit), after Home", end_key);
    Report("+ in the full display", plus);
    return 0;
}

// Merges up to three sorted in-memory runs into one run of the temporary file.
#include "sorthits/hitio.h"

namespace dk {

namespace hitio {

namespace {

// True when the non-empty runs follow each other in order (then they are written as
// they stand).
bool InSequence(std::span<const HitEntry> r1, std::span<const HitEntry> r2,
                std::span<const HitEntry> r3) {
    uint64_t last = 0;
    bool any = false;
    for (auto r : {r1, r2, r3}) {
        if (r.empty()) continue;
        if (any && SortKey(r.front()) < last) return false;
        last = SortKey(r.back());
        any = true;
    }
    return true;
}

}  // namespace

void RunFile::append(std::span<const HitEntry> r1, std::span<const HitEntry> r2,
                     std::span<const HitEntry> r3, std::span<HitEntry> out, bool first_per_record) {
    if (!file_.is_open()) Fail("SEARCH FAILED: NO TEMPORARY HIT FILE IS OPEN");
    const uint64_t total = r1.size() + r2.size() + r3.size();
    if (total == 0) return;
    if (!file_.seek_end()) Fail("SEARCH FAILED: COULD NOT WRITE " + name_);
    RunInfo run{entries_, total, kNoKey, 0};
    for (auto r : {r1, r2, r3}) {
        if (r.empty()) continue;
        run.lo = std::min(run.lo, SortKey(r.front()));
        run.hi = std::max(run.hi, SortKey(r.back()));
    }
    HitWriter writer(file_, out, name_);
    const bool reduce = first_per_record;
    uint64_t last_addr = kNoKey;
    auto put = [&](const HitEntry& e) {
        if (reduce) {
            if (e.RecordAddr == last_addr) return;
            last_addr = e.RecordAddr;
        }
        writer.put(e);
    };
    if (InSequence(r1, r2, r3)) {
        for (auto r : {r1, r2, r3}) {
            if (reduce) {
                for (const HitEntry& e : r) put(e);
            } else {
                writer.put(r);
            }
        }
    } else {
        // Choice rule: on equal keys the third run first, then the first, then the
        // second (equal keys are identical entries, so the order is only a convention).
        // A run's end is its position, never a key: a real entry may hold any bytes.
        size_t i1 = 0, i2 = 0, i3 = 0;
        const auto before = [](std::span<const HitEntry> a, size_t ia, std::span<const HitEntry> b, size_t ib) {
            return ia < a.size() && (ib == b.size() || SortKey(a[ia]) <= SortKey(b[ib]));
        };
        for (uint64_t left = total; left > 0; --left) {
            if (before(r3, i3, r2, i2) && before(r3, i3, r1, i1)) {
                put(r3[i3++]);
            } else if (before(r1, i1, r2, i2)) {
                put(r1[i1++]);
            } else {
                put(r2[i2++]);
            }
        }
    }
    writer.flush();
    run.count = writer.written();
    runs_.push_back(run);
    entries_ += run.count;
}

}  // namespace hitio

void MERGE_BUFFERS(std::span<const HitEntry> run1, std::span<const HitEntry> run2,
                   std::span<const HitEntry> run3, std::span<HitEntry> out, bool first_per_record) {
    hitio::TempRuns().append(run1, run2, run3, out, first_per_record);
}

}  // namespace dk

// A record looked up in a long posting list through the database's skip file: the block
// that can hold it is found from the blocks' first records and read alone.
#include <algorithm>
#include <utility>

#include "formats/skipfile.h"
#include "runstate.h"
#include "session/databasechecks.h"
#include "srch/srch_internal.h"

namespace dk::srch {

namespace {

// The skip file of the running search, opened when first asked for.
struct SkipData {
    bool tried = false;
    plat::File file;
    plat::FileView view;
    std::optional<fmt::SkipFile> parsed;
};
SkipData& Skips() {
    static SkipData skips;
    return skips;
}

// A check file made before it covered the skip file, said once in the run.
struct SkipCoverNotice {
    bool said = false;
};

// Whether bytes [from, from + n) of the skip file match the check file; when they do not,
// the skip file is dropped for the rest of the search (lists are read whole), with a notice.
bool SkipBytesVerified(uint64_t from, uint64_t n) {
    SkipData& d = Skips();
    const auto problem = VerifyDatabaseRange(fmt::CheckedFile::SkipFile, {d.view.data(), d.view.size()}, from, n);
    if (!problem) return true;
    DropSkips();
    ShowNotice("THE SKIP FILE IS NOT USED: " + *problem);
    return false;
}

const fmt::SkipFile* OpenSkips() {
    SkipData& d = Skips();
    if (!d.tried) {
        d.tried = true;
        const int64_t posting_bytes = Postings().is_open() ? Postings().size() : -1;
        const std::string name = fmt::SkipFileName(DbName[kPostingFile]);
        if (posting_bytes >= 0 && !DbName[kPostingFile].empty() && plat::file_exists(name) && d.file.open(name, "rb")) {
            const int64_t size = d.file.size();
            if (size > 0 && d.view.map(d.file, 0, static_cast<size_t>(size)))
                d.parsed = fmt::SkipFile::Parse({d.view.data(), d.view.size()}, static_cast<uint64_t>(posting_bytes));
            if (!d.parsed) ShowNotice("THE SKIP FILE " + name + " IS NOT USED: IT DOES NOT FIT THE POSTING FILE");
            else SkipBytesVerified(0, fmt::kSkipHeaderBytes);
            const bool uncovered = DatabaseChecks().state == DatabaseCheck::State::Loaded &&
                                   !CheckFileCovers(fmt::CheckedFile::SkipFile);
            if (d.parsed && uncovered && !std::exchange(RunState<SkipCoverNotice>().said, true))
                Report().unverified("SKIP FILE NOT VERIFIED: " + DatabaseChecks().name + " HAS NO CRC OF " + name);
        }
    }
    return d.parsed ? &*d.parsed : nullptr;
}

}  // namespace

void DropSkips() {
    SkipData& d = Skips();
    d.parsed.reset();
    d.view.unmap();
    d.file.close();
}

SkipScope::SkipScope() {
    DropSkips();
    Skips().tried = false;
}
SkipScope::~SkipScope() { DropSkips(); }

std::optional<ListProbe> ListProbe::For(const SearchSetData& set) {
    if (set.AdjDist != 0 || IsYearTableSet(set) || set.Count <= 0 || set.MainAddr < 0)
        return std::nullopt;
    const fmt::SkipFile* skips = OpenSkips();
    if (!skips) return std::nullopt;
    auto list = skips->find(static_cast<uint64_t>(set.MainAddr), static_cast<uint32_t>(set.Count));
    if (!list) return std::nullopt;
    const auto starts_at = static_cast<uint64_t>(list->starts.data() - Skips().view.data());
    if (!SkipBytesVerified(list->entry_offset, fmt::kSkipListBytes) || !SkipBytesVerified(starts_at, list->starts.size()))
        return std::nullopt;
    return ListProbe(*list);
}

ListProbe::ListProbe(const fmt::SkipList& list) : list_(list) {}

// Block j as read, checked against what the skip file promises of it.
const std::vector<HitEntry>& ListProbe::load(size_t j, int s_num) {
    if (loaded_ == j) return block_;
    const size_t first = j * list_.block;
    const size_t n = std::min<size_t>(list_.block, list_.count - first);
    block_.resize(n);
    Postings().read_into(static_cast<int64_t>(list_.offset + first * sizeof(HitEntry)), n, block_.data(), s_num);
    uint64_t before = 0;
    bool sound = block_[0].RecordAddr == list_.start(j) && InSortedOrder(block_.data(), n, before);
    if (j + 1 < list_.blocks()) sound = sound && block_[n - 1].RecordAddr <= list_.start(j + 1);
    if (!sound) throw StaleSkips{};
    loaded_ = j;
    return block_;
}

std::optional<HitEntry> ListProbe::first_entry(uint32_t addr, int s_num) {
    // The last block that starts below addr (the record's entries may begin in it), else
    // the first. Later calls ask for later records, so the search gallops on from the last
    // block (touching the block starts near it first), then halves the range found.
    const size_t blocks = list_.blocks();
    size_t lo = std::min(last_, blocks - 1), hi = blocks;
    if (lo > 0 && list_.start(lo) >= addr) lo = 0;
    for (size_t step = 1; lo + step < blocks && list_.start(lo + step) < addr; step *= 2) {
        lo += step;
        hi = std::min(blocks, lo + 2 * step);
    }
    if (lo + 1 < blocks && hi > lo + 1 && list_.start(lo + 1) >= addr) hi = lo + 1;
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (list_.start(mid) < addr) lo = mid;
        else hi = mid;
    }
    last_ = lo;
    const std::vector<HitEntry>& block = load(lo, s_num);
    const size_t at = FirstAtOrAbove(block, addr);
    std::optional<HitEntry> found;
    if (at < block.size()) {
        if (block[at].RecordAddr == addr) found = block[at];
    } else if (lo + 1 < blocks && list_.start(lo + 1) == addr) {
        found = load(lo + 1, s_num).front();
    }
    if (found) Postings().check_records(&*found, 1, s_num);
    return found;
}

}  // namespace dk::srch

// A search set from terms of the open term window: the one rule by which the term browser
// and a typed query (delvekit-search --query) turn chosen terms into a set's counts and
// posting addresses.
#include <algorithm>
#include <climits>

#include "query/termwindow.h"

namespace dk {

namespace {

std::string EntryTerm(const LV2Struct& e) { return std::string(TermText(e.Term, sizeof e.Term)); }

int32_t TermCount(const LV2Struct& e) { return static_cast<int32_t>(std::min<uint32_t>(e.Count, INT32_MAX)); }

// A count of postings from a lower to an upper entry: the upper term's count plus the
// postings between their addresses.
int32_t RunCount(const LV2Struct& lower, const LV2Struct& upper) {
    const int64_t n = static_cast<int64_t>(upper.Count) +
                      (static_cast<int64_t>(upper.LV1Addr) - static_cast<int64_t>(lower.LV1Addr)) / 8;
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, INT32_MAX));
}

}  // namespace

bool MakeSearchSet(SetKind kind, const LV2Struct& x, const LV2Struct& pending, int opnum, int adj_dist,
                   SearchSetData& s) {
    const IndexData& ix = Index[static_cast<size_t>(TW.ndx)];
    s = SearchSetData{};
    s.IndexName = ix.Name;
    s.DataFieldNum = ix.DataFieldNum;
    s.IndexNum = static_cast<int16_t>(TW.ndx);
    s.Logic = static_cast<int16_t>(opnum);
    s.IndexType = ix.Type;
    bool pair_addresses = false;
    uint32_t main_addr = 0, address2 = 0;
    // A range set: the terms from lower to upper, counted as one run of postings.
    const auto run = [&](const LV2Struct& lower, const LV2Struct& upper) {
        s.Term1 = EntryTerm(lower);
        s.Term2 = EntryTerm(upper);
        main_addr = lower.LV1Addr;
        s.Count = RunCount(lower, upper);
        s.SearchType = static_cast<int16_t>(opnum + 10);
    };
    switch (kind) {
        case SetKind::AtOrAbove: {
            LV2Struct last{};
            if (!ReadLastTerm(last)) return false;
            run(x, last);
            break;
        }
        case SetKind::AtOrBelow: {
            LV2Struct first{};
            if (!ReadFirstTerm(first)) return false;
            run(first, x);
            break;
        }
        case SetKind::Single:
            s.Term1 = EntryTerm(x);
            main_addr = x.LV1Addr;
            s.Count = TermCount(x);
            s.SearchType = static_cast<int16_t>(opnum);
            break;
        case SetKind::Range: {  // the earlier term (by posting address) comes first
            const bool x_first = x.LV1Addr < pending.LV1Addr;
            const LV2Struct& lower = x_first ? x : pending;
            const LV2Struct& upper = x_first ? pending : x;
            run(lower, upper);
            address2 = upper.LV1Addr;
            pair_addresses = true;
            break;
        }
        case SetKind::Adjacency:
            s.Term1 = EntryTerm(pending);
            main_addr = pending.LV1Addr;
            s.Count = TermCount(pending);
            s.Term2 = EntryTerm(x);
            address2 = x.LV1Addr;
            s.Count2 = TermCount(x);
            s.AdjDist = static_cast<int16_t>(adj_dist);
            s.SearchType = static_cast<int16_t>(opnum);
            pair_addresses = true;
            break;
    }
    s.MainAddr = static_cast<int32_t>(ix.MainOffset + main_addr);
    if (pair_addresses) s.Address2 = static_cast<int32_t>(ix.MainOffset + address2);
    return true;
}

void MakeEmptySet(int ndx, const std::string& term, int opnum, SearchSetData& s) {
    const IndexData& ix = Index[static_cast<size_t>(ndx)];
    s = SearchSetData{};
    s.IndexName = ix.Name;
    s.IndexNum = static_cast<int16_t>(ndx);
    s.DataFieldNum = ix.DataFieldNum;
    s.IndexType = ix.Type;
    s.Term1 = term.substr(0, 23);
    s.Logic = static_cast<int16_t>(opnum);
    s.SearchType = static_cast<int16_t>(opnum);
    s.MainAddr = static_cast<int32_t>(ix.MainOffset);
}

}  // namespace dk

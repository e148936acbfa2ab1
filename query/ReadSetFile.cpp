// Reading a search-set file into the query (File/Load and delvekit-search).
#include <optional>
#include <string>

#include "formats/setfile.h"
#include "query/query.h"
#include "query/setfile.h"
#include "query/termwindow.h"

namespace dk {

namespace {

std::string ReadAll(plat::File& file) {
    std::string text;
    char buf[8192];
    while (text.size() < fmt::kSetFileMaxBytes) {
        const size_t n = file.read(buf, sizeof buf);
        if (n == 0) break;
        text.append(buf, n);
    }
    return text;
}

// The entry of the open index whose term is exactly text, found as the browser finds a
// typed term; nothing when the index lacks it. False when the index cannot be read.
bool FindTerm(const std::string& text, std::optional<LV2Struct>& out) {
    out.reset();
    const Locate r = LocateTerm(text);
    if (r == Locate::Failed) return false;
    if (r == Locate::Beyond) return true;
    const bool ordered = TW.type == '1' || TW.type == '3';  // others are looked through whole
    for (;;) {
        const LV2Struct& e = LV2Info[static_cast<size_t>(TW.termnum)];
        const std::string_view term = TermText(e.Term, sizeof e.Term);
        if (term == text) {
            out = e;
            return true;
        }
        if (ordered && CompareTerm(term, text) != 0) return true;
        const Step s = StepTermDown();
        if (s == Step::Failed) return false;
        if (s == Step::Stayed) return true;
    }
}

bool SameTermsAndPostings(const SearchSetData& a, const SearchSetData& b) {
    return a.Term1 == b.Term1 && a.Term2 == b.Term2 && a.Count == b.Count && a.Count2 == b.Count2 &&
           a.MainAddr == b.MainAddr && a.Address2 == b.Address2;
}

std::string Described(const SearchSetData& s) {
    return s.IndexName + " " + s.Term1 + (s.Term2.empty() ? "" : (s.AdjDist ? " ADJ " : " TO ") + s.Term2);
}

// Why the index does not bear the set out (empty when it does): the set as the browser
// would make it from the same terms must hold the same counts and addresses.
std::string CheckAgainstIndex(const SearchSetData& s) {
    if (s.IndexNum < 0 || s.IndexNum >= static_cast<int>(Index.size()))
        return "index number " + std::to_string(s.IndexNum) + " does not exist";
    if (FindIndexByName(s.IndexName) != s.IndexNum)
        return "index number " + std::to_string(s.IndexNum) + " is not " + s.IndexName;
    if (!OpenTermWindow(s.IndexNum)) return "index " + s.IndexName + " is damaged: " + TW.problem;
    std::optional<LV2Struct> t1, t2;
    if (!FindTerm(s.Term1, t1) || (!s.Term2.empty() && !FindTerm(s.Term2, t2)))
        return "index " + s.IndexName + " is damaged: " + TW.problem;
    if (!t1 || (!s.Term2.empty() && !t2)) {
        if (s.Count == 0 && s.Count2 == 0) return {};  // a set that selects nothing
        return Described(s) + ": the index has no such term";
    }
    if (s.Term2.empty() && s.SearchType >= 10) {
        // A range whose upper term began with NULL and was read back as none: its first
        // term and address still hold.
        SearchSetData made;
        if (!MakeSearchSet(SetKind::Single, *t1, *t1, s.Logic, 0, made))
            return "index " + s.IndexName + " is damaged: " + TW.problem;
        if (made.MainAddr == s.MainAddr && s.Count >= made.Count) return {};
        return Described(s) + ": its counts or posting addresses are not the index's";
    }
    // The kinds of set these terms can make, by what the set holds.
    std::vector<std::pair<SetKind, std::pair<LV2Struct, LV2Struct>>> kinds;
    if (s.Term2.empty()) kinds.push_back({SetKind::Single, {*t1, *t1}});
    else if (s.AdjDist > 0) kinds.push_back({SetKind::Adjacency, {*t2, *t1}});
    else if (s.Address2 != 0) kinds.push_back({SetKind::Range, {*t2, *t1}});
    else kinds = {{SetKind::AtOrAbove, {*t1, *t1}}, {SetKind::AtOrBelow, {*t2, *t2}}, {SetKind::Range, {*t2, *t1}}};
    for (const auto& [kind, terms] : kinds) {
        SearchSetData made;
        if (!MakeSearchSet(kind, terms.first, terms.second, s.Logic, s.AdjDist, made))
            return "index " + s.IndexName + " is damaged: " + TW.problem;
        if (SameTermsAndPostings(made, s)) return {};
    }
    return Described(s) + ": its counts or posting addresses are not the index's";
}

}  // namespace

int ReadSetFile(plat::File& file, SetFileOutcome* outcome) {
    SetFileOutcome local;
    SetFileOutcome& said = outcome ? *outcome : local;
    said = {};
    const fmt::SetFileText text =
        fmt::ParseSetFile(ReadAll(file), static_cast<size_t>(kMaxSets - std::min<int>(NumSets, kMaxSets)));
    if (!text.labelled) return kSetFileInvalid;
    for (size_t i = 0; i < 4; ++i) {
        const std::string& db_path = DbName[kPostingFile + i];
        const auto stamp = DatabaseFileStamp(db_path);
        if (!stamp) return kSetFileNoData;
        if (i >= text.ids.size()) return kSetFileInvalid;
        if (!text.ids[i].matches(db_path, *stamp)) return kSetFileMismatch;
    }
    if (text.malformed) {
        said.problem = "set " + std::to_string(text.sets.size() + 1) + " cannot be read";
        return kSetFileInvalid;
    }
    for (size_t i = 0; i < text.sets.size(); ++i) {
        const std::string why = CheckAgainstIndex(text.sets[i]);
        if (!why.empty()) {
            said.problem = "set " + std::to_string(i + 1) + ": " + why;
            return kSetFileInvalid;
        }
    }
    said.dropped = text.dropped;
    const bool joined_to_query = NumSets > 0;
    bool first = true;
    for (SearchSetData set : text.sets) {
        if (joined_to_query && first) {
            set.Logic = 2;
            set.SearchType = set.SearchType >= 10 ? 12 : 2;
        }
        first = false;
        SearchSet[static_cast<size_t>(NumSets++)] = std::move(set);
    }
    return kSetFileLoaded;
}

}  // namespace dk

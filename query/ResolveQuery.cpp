// Turns the parsed sets of a typed query into search sets through the term window, as the
// term browser would build them from the same terms.
#include <optional>

#include "query/query.h"
#include "query/termwindow.h"
#include "words/words.h"

namespace dk {

namespace {

// Typed text in the database's term form.
std::string Capitals(std::string_view text) { return words::FoldTerm(DbWords, text); }

std::string_view Trailing(std::string_view t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

bool IsNumber(std::string_view t) {
    bool digit = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.') return false;
    }
    return digit;
}

const LV2Struct& Current() { return LV2Info[static_cast<size_t>(TW.termnum)]; }
std::string_view CurrentText() { return TermText(Current().Term, sizeof Current().Term); }

class Resolver {
public:
    Resolver(std::vector<std::string>& notes, QueryProblem& problem) : notes_(notes), problem_(problem) {}

    ResolveResult Resolve(const std::vector<QuerySet>& sets) {
        NumSets = 0;
        for (const QuerySet& q : sets) {
            const ResolveResult r = One(q, SearchSet[static_cast<size_t>(NumSets)]);
            if (r != ResolveResult::Resolved) {
                NumSets = 0;
                return r;
            }
            ++NumSets;
        }
        return ResolveResult::Resolved;
    }

private:
    ResolveResult One(const QuerySet& typed, SearchSetData& out) {
        const QuerySet q = AsIndexed(typed);
        q_ = &q;
        const int ndx = FindIndex(q.index);
        if (ndx < 0) return Usage(q.pos, "no index named " + q.index);
        const IndexData& ix = Index[static_cast<size_t>(ndx)];
        if (ix.Type != '1' && ix.Type != '3')
            return Usage(q.pos, "index " + q.index + " (type " + std::string(1, ix.Type) +
                                    ") cannot be searched by typed terms");
        const bool numeric = ix.Type == '1';
        const std::string t1 = Capitals(q.term1), t2 = Capitals(q.term2);
        if (numeric) {
            if (q.kind == QueryKind::Prefix) return Usage(q.term_pos, "a prefix (TERM*) needs a text index");
            if (!IsNumber(t1) || (!q.term2.empty() && !IsNumber(t2)))
                return Usage(q.term_pos, "index " + q.index + " holds numbers: only digits and '.'");
        }
        if (!OpenTermWindow(ndx)) return Damaged(ix);
        const int opnum = q.logic;
        std::optional<LV2Struct> lo, hi;
        SetKind kind = SetKind::Single;
        switch (q.kind) {
            case QueryKind::Term:
                if (!Exact(t1, lo)) return Damaged(ix);
                break;
            case QueryKind::Adjacency:
                if (!Exact(t1, lo) || !Exact(t2, hi)) return Damaged(ix);
                if (!lo || !hi) lo.reset();
                kind = SetKind::Adjacency;
                break;
            case QueryKind::AtOrAbove:
                if (!AtOrAfter(t1, lo)) return Damaged(ix);
                kind = SetKind::AtOrAbove;
                break;
            case QueryKind::AtOrBelow:
                if (!AtOrBefore(t1, lo)) return Damaged(ix);
                kind = SetKind::AtOrBelow;
                break;
            case QueryKind::Range:
            case QueryKind::Prefix:
                if (!(q.kind == QueryKind::Range ? Between(t1, t2, lo, hi) : WithPrefix(t1, lo, hi)))
                    return Damaged(ix);
                if (!lo || !hi) lo.reset();
                kind = SetKind::Range;
                break;
        }
        if (!lo) {
            MakeEmptySet(ndx, t1, opnum, out);
            return ResolveResult::Resolved;
        }
        const LV2Struct x = kind == SetKind::Adjacency || kind == SetKind::Range ? *hi : *lo;
        if (!MakeSearchSet(kind, x, *lo, opnum, q.dist, out)) return Damaged(ix);
        return ResolveResult::Resolved;
    }

    static int FindIndex(const std::string& name) { return FindIndexByName(name); }

    // A typed Han or kana word longer than the pairs the index holds is searched as an
    // adjacency of two of its pairs.
    static QuerySet AsIndexed(const QuerySet& typed) {
        if (typed.kind != QueryKind::Term) return typed;
        const auto pairs = words::RunPairs(DbWords, Capitals(typed.term1), kMaxAdjDistance);
        if (!pairs) return typed;
        QuerySet q = typed;
        q.kind = QueryKind::Adjacency;
        q.term1 = pairs->first;
        q.term2 = pairs->second;
        q.dist = pairs->distance;
        return q;
    }

    // Locate as the browser does; nothing when the text lies beyond the last term.
    bool LocateAt(const std::string& text, bool& beyond) {
        const Locate r = LocateTerm(text);
        beyond = r == Locate::Beyond;
        return r != Locate::Failed;
    }

    // The term itself (text: the same letters, numeric: the same value).
    bool Exact(const std::string& text, std::optional<LV2Struct>& out) {
        bool beyond = false;
        if (!LocateAt(text, beyond)) return false;
        const bool same = !beyond && (TW.type == '1' ? CompareTerm(CurrentText(), text) == 0
                                                     : Trailing(CurrentText()) == text);
        if (same) out = Current();
        else Note("no such term in " + q_->index + ": " + text);
        return true;
    }

    // The first term at or after the text, as the browser finds it.
    bool AtOrAfter(const std::string& text, std::optional<LV2Struct>& out) {
        bool beyond = false;
        if (!LocateAt(text, beyond)) return false;
        if (beyond) Note("no term of " + q_->index + " at or after " + text);
        else out = Current();
        return true;
    }

    // The last term at or before the text: the browser's term when it compares equal,
    // otherwise the term before it.
    bool AtOrBefore(const std::string& text, std::optional<LV2Struct>& out) {
        bool beyond = false;
        if (!LocateAt(text, beyond)) return false;
        if (beyond) {
            if (!GoToLastTerm()) return false;
        } else if (CompareTerm(CurrentText(), text) > 0) {
            const Step s = StepTermUp();
            if (s == Step::Failed) return false;
            if (s == Step::Stayed) {
                Note("no term of " + q_->index + " at or before " + text);
                return true;
            }
        }
        out = Current();
        return true;
    }

    // The terms from the first at or after one end to the last at or before the other; the
    // ends may be written in either order, as the browser takes a range's terms.
    bool Between(std::string low, std::string high, std::optional<LV2Struct>& lo,
                 std::optional<LV2Struct>& hi) {
        if (CompareTerm(low, high) > 0) {
            Note("the range " + low + ".." + high + " runs backwards: taken as " + high + ".." + low);
            std::swap(low, high);
        }
        if (!AtOrAfter(low, lo)) return false;
        if (!lo) return true;
        const int32_t lo_term = TW.cur_term;
        if (!AtOrBefore(high, hi)) return false;
        if (hi && TW.cur_term < lo_term) {
            Note("no term of " + q_->index + " from " + low + " to " + high);
            hi.reset();
        }
        if (!hi) lo.reset();
        return true;
    }

    // The first and the last term that begin with the prefix.
    bool WithPrefix(const std::string& prefix, std::optional<LV2Struct>& lo, std::optional<LV2Struct>& hi) {
        bool beyond = false;
        if (!LocateAt(prefix, beyond)) return false;
        if (beyond || CompareTerm(CurrentText(), prefix) != 0) {
            Note("no term of " + q_->index + " begins with " + prefix);
            return true;
        }
        lo = Current();
        // The first text after every text that begins with the prefix.
        std::string next = prefix;
        while (!next.empty() && static_cast<uint8_t>(next.back()) == 0xFF) next.pop_back();
        if (!next.empty()) next.back() = static_cast<char>(static_cast<uint8_t>(next.back()) + 1);
        if (next.empty()) beyond = true;
        else if (!LocateAt(next, beyond)) return false;
        if (beyond) {
            if (!GoToLastTerm()) return false;
        } else if (StepTermUp() == Step::Failed) {
            return false;
        }
        hi = Current();
        return true;
    }

    void Note(const std::string& text) { notes_.push_back("set " + std::to_string(NumSets + 1) + ": " + text); }

    ResolveResult Usage(size_t pos, std::string message) {
        problem_.pos = pos;
        problem_.message = std::move(message);
        return ResolveResult::Usage;
    }
    ResolveResult Damaged(const IndexData& ix) {
        problem_.pos = 0;
        problem_.message = "index " + ix.Name + " is damaged: " + TW.problem;
        return ResolveResult::Damaged;
    }

    std::vector<std::string>& notes_;
    QueryProblem& problem_;
    const QuerySet* q_ = nullptr;
};

}  // namespace

int FindIndexByName(const std::string& name) {
    const std::string want = Capitals(Trailing(name));
    for (size_t i = 0; i < Index.size(); ++i)
        if (Capitals(Trailing(Index[i].Name)) == want) return static_cast<int>(i);
    return -1;
}

ResolveResult ResolveQuery(const std::vector<QuerySet>& sets, std::vector<std::string>& notes,
                           QueryProblem& problem) {
    return Resolver(notes, problem).Resolve(sets);
}

}  // namespace dk

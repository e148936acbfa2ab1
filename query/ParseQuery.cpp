// The text form of a query (query/query.h): sets joined by AND, OR and NOT.
#include <cctype>

#include "query/query.h"

namespace dk {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Only a is raised to capitals, so b has to be given in capitals.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// A recursive descent parser with one reading position, i_, shared by its methods. Each method
// starts at i_ and leaves it behind what it took. The first failure goes through Fail, and the
// false it returns is handed straight up to Parse, so nothing is read after an error.
class Parser {
public:
    Parser(std::string_view text, QueryProblem& problem) : s_(text), problem_(problem) {}

    // Reads sets and joining words in turn until the text ends after a set. On failure, sets keeps
    // those read before the error, so its content counts only when the result is true.
    bool Parse(std::vector<QuerySet>& sets) {
        sets.clear();
        SkipBlanks();
        int logic = 0;
        for (;;) {
            // Tested before a further set is read, so a query of exactly kMaxSets sets still
            // passes.
            if (sets.size() == static_cast<size_t>(kMaxSets))
                return Fail(i_, "a query has at most " + std::to_string(kMaxSets) + " sets");
            QuerySet set;
            set.logic = logic;
            if (!ParseSet(set)) return false;
            sets.push_back(set);
            SkipBlanks();
            if (AtEnd()) return true;
            const size_t at = i_;
            const std::string_view word = Word();
            // The logic found here belongs to the set that follows, which takes it at the top of
            // the loop; the first set keeps 0.
            logic = SameWord(word, "AND") ? 1 : SameWord(word, "OR") ? 2 : SameWord(word, "NOT") ? 3 : 0;
            if (logic == 0) return Fail(at, "AND, OR or NOT expected");
            SkipBlanks();
            if (AtEnd()) return Fail(i_, "a set is missing after " + std::string(word));
        }
    }

private:
    bool ParseSet(QuerySet& set) {
        // Positions kept in a set count from 1, while i_ counts from 0. In "A=1 OR B=2" the second
        // set gets pos 8 and term_pos 10.
        set.pos = i_ + 1;
        if (AtEnd()) return Fail(i_, "a set (INDEX=TERM) expected");
        if (!Name(set.index)) return false;
        SkipBlanks();
        if (Starts(">=")) {
            set.kind = QueryKind::AtOrAbove;
            i_ += 2;
        } else if (Starts("<=")) {
            set.kind = QueryKind::AtOrBelow;
            i_ += 2;
        } else if (Starts("=")) {
            ++i_;
        } else {
            return Fail(i_, "'=', '>=' or '<=' expected after the index name");
        }
        SkipBlanks();
        set.term_pos = i_ + 1;
        // After >= or <= the term is taken literally: ".." and '*' in it have no meaning of their
        // own.
        if (set.kind != QueryKind::Term) return Term(set.term1, false);
        bool quoted = false;
        if (!Term(set.term1, true, &quoted)) return false;
        if (!quoted) {
            // An unquoted term arrives with its suffix still in it and is split at the first "..":
            // "10..20" has dots = 2, giving "10" and "20". A quoted term skips this, so dots or a
            // star inside quotes stay part of the term.
            const size_t dots = set.term1.find("..");
            if (dots != std::string::npos) {
                set.term2 = set.term1.substr(dots + 2);
                set.term1.resize(dots);
                set.kind = QueryKind::Range;
                // The high end may be quoted whether or not the low end is.
                if (!set.term1.empty() && set.term2.empty() && Starts("\"") && !Term(set.term2, false))
                    return false;
                // term_pos counts from 1 and Fail adds 1 again, hence the subtraction.
                if (set.term1.empty() || set.term2.empty())
                    return Fail(set.term_pos - 1, "a range needs a term on both sides of '..'");
                return true;
            }
            // Only one star at the very end is taken off: "AB*" becomes the prefix "AB", while a
            // star further in stays in the term.
            if (!set.term1.empty() && set.term1.back() == '*') {
                set.term1.pop_back();
                set.kind = QueryKind::Prefix;
                return true;
            }
        } else if (Starts("..")) {
            i_ += 2;
            set.kind = QueryKind::Range;
            return Term(set.term2, false);
        } else if (Starts("*")) {
            ++i_;
            set.kind = QueryKind::Prefix;
            return true;
        }
        return Adjacency(set);
    }

    // An ADJn after a single term, and the second term.
    bool Adjacency(QuerySet& set) {
        // Without an ADJ the position goes back to here, so that Parse can read the same word as
        // AND, OR or NOT.
        const size_t mark = i_;
        SkipBlanks();
        const size_t at = i_;
        const std::string_view word = Word();
        if (word.size() < 3 || !SameWord(word.substr(0, 3), "ADJ")) {
            i_ = mark;
            return true;
        }
        const std::string_view digits = word.substr(3);
        bool all_digits = !digits.empty();
        for (char c : digits) all_digits = all_digits && std::isdigit(static_cast<unsigned char>(c));
        if (!all_digits && !digits.empty()) {  // a word such as ADJUST: not an operator here
            i_ = mark;
            return true;
        }
        // A bare ADJ, ADJ0 and ADJ12 end here as errors, whereas ADJUST has already been handed
        // back to Parse.
        if (digits.size() != 1 || digits[0] == '0')
            return Fail(at, "ADJ takes a distance from 1 to 9 (ADJ1 ... ADJ9)");
        set.kind = QueryKind::Adjacency;
        set.dist = digits[0] - '0';
        SkipBlanks();
        if (AtEnd()) return Fail(i_, "a second term is missing after " + std::string(word));
        return Term(set.term2, false);
    }

    // An unquoted name ends at a blank, a quote or a comparison character, so "A>=5" needs no
    // blanks; a name containing one of these has to be quoted.
    bool Name(std::string& out) {
        if (Starts("\"")) return Quoted(out);
        const size_t from = i_;
        while (!AtEnd() && !Blank(s_[i_]) && s_[i_] != '=' && s_[i_] != '<' && s_[i_] != '>' && s_[i_] != '"') ++i_;
        out = std::string(s_.substr(from, i_ - from));
        if (out.empty()) return Fail(from, "an index name expected");
        return true;
    }

    // A term: quoted, or up to the next blank. allow_suffix leaves a quoted term's ".."
    // or '*' to the caller.
    bool Term(std::string& out, bool allow_suffix, bool* quoted = nullptr) {
        if (AtEnd()) return Fail(i_, "a term expected");
        if (Starts("\"")) {
            if (quoted) *quoted = true;
            if (!Quoted(out)) return false;
            if (!allow_suffix && !AtEnd() && !Blank(s_[i_])) return Fail(i_, "a blank expected after the quoted term");
            return true;
        }
        // Stopping at a quote as well as at a blank lets the low end of A.."B C" come back as
        // "A..", with the quoted high end still to be read.
        const size_t from = i_;
        while (!AtEnd() && !Blank(s_[i_]) && s_[i_] != '"') ++i_;
        out = std::string(s_.substr(from, i_ - from));
        if (out.empty()) return Fail(from, "a term expected");
        return true;
    }

    // Expects i_ on the opening quote. There is no escape, so quoted text cannot contain a quote;
    // blanks are kept as they are.
    bool Quoted(std::string& out) {
        const size_t open = i_++;
        const size_t close = s_.find('"', i_);
        if (close == std::string_view::npos) return Fail(open, "the quote opened here is not closed");
        out = std::string(s_.substr(i_, close - i_));
        i_ = close + 1;
        return true;
    }

    std::string_view Word() {
        const size_t from = i_;
        while (!AtEnd() && !Blank(s_[i_])) ++i_;
        return s_.substr(from, i_ - from);
    }
    void SkipBlanks() {
        while (!AtEnd() && Blank(s_[i_])) ++i_;
    }
    // substr throws when its start is past the end, so i_ must never exceed the size; at the end
    // itself the piece is empty and nothing matches.
    [[nodiscard]] bool Starts(std::string_view t) const { return s_.substr(i_, t.size()) == t; }
    [[nodiscard]] bool AtEnd() const { return i_ >= s_.size(); }
    // Takes an offset counted from 0 and stores it counted from 1.
    bool Fail(size_t at, std::string message) {
        problem_.pos = at + 1;
        problem_.message = std::move(message);
        return false;
    }

    std::string_view s_;
    size_t i_ = 0;
    // The caller's object, written only by Fail, so a successful parse leaves it as it was.
    QueryProblem& problem_;
};

}  // namespace

bool ParseQuery(std::string_view expr, std::vector<QuerySet>& sets, QueryProblem& problem) {
    return Parser(expr, problem).Parse(sets);
}

}  // namespace dk

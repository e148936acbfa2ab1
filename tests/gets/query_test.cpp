// Typed queries (delvekit-search --query): the grammar, and sets resolved exactly as the
// term browser builds them from the same terms.
#include "query/query.h"
#include "gets_fixture.h"
#include "sets.h"

using namespace dk;
using namespace getstest;

namespace {

TEST(ParseQuery, SetsOperatorsAndQuoting) {
    std::vector<QuerySet> sets;
    QueryProblem problem;
    // The expression mixes the query kinds with a lower-case operator, and quotes an index name as
    // well as terms so that blanks can be part of them.
    ASSERT_TRUE(ParseQuery("WORD=UNIX ADJ1 SYSTEM and YEAR>=1990 OR \"SEE ALSO\"=\"TEXT EDITOR\" "
                           "NOT Y=1968..1992 AND W=PRE* OR Z<=7 AND \"Q\"=\"A B\"..\"C D\"",
                           sets, problem))
        << problem.message;
    ASSERT_EQ(sets.size(), 7u);
    // The logic value is 0 for the first set, then 1 for AND, 2 for OR and 3 for NOT. The distance
    // is 0 except for ADJ, and the second term stays empty for kinds that take one term. The * of
    // PRE* is dropped from the term and shows only in the kind.
    const struct {
        int logic;
        const char* index;
        QueryKind kind;
        const char* t1;
        const char* t2;
        int dist;
    } expect[] = {
        {0, "WORD", QueryKind::Adjacency, "UNIX", "SYSTEM", 1},
        {1, "YEAR", QueryKind::AtOrAbove, "1990", "", 0},
        {2, "SEE ALSO", QueryKind::Term, "TEXT EDITOR", "", 0},
        {3, "Y", QueryKind::Range, "1968", "1992", 0},
        {1, "W", QueryKind::Prefix, "PRE", "", 0},
        {2, "Z", QueryKind::AtOrBelow, "7", "", 0},
        {1, "Q", QueryKind::Range, "A B", "C D", 0},
    };
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sets[i].logic, expect[i].logic);
        EXPECT_EQ(sets[i].index, expect[i].index);
        EXPECT_EQ(sets[i].kind, expect[i].kind);
        EXPECT_EQ(sets[i].term1, expect[i].t1);
        EXPECT_EQ(sets[i].term2, expect[i].t2);
        EXPECT_EQ(sets[i].dist, expect[i].dist);
    }
    EXPECT_EQ(sets[1].pos, 27u);  // YEAR>=1990 begins at character 27
}

TEST(ParseQuery, TheHighEndOfARangeMayBeQuotedAlone) {
    const struct {
        const char* expr;
        const char* t1;
        const char* t2;
    } cases[] = {{"YEAR=1990..\"1992\"", "1990", "1992"},
                 {"CATEGORY=COMPANY..\"OPERATING SYSTEM\"", "COMPANY", "OPERATING SYSTEM"},
                 {"C=\"A B\"..C", "A B", "C"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        std::vector<QuerySet> sets;
        QueryProblem problem;
        // The added set shows that parsing goes on correctly after the range: a closing quote
        // taken wrongly would spoil the count of 2.
        ASSERT_TRUE(ParseQuery(std::string(c.expr) + " OR W=X", sets, problem)) << problem.message;
        ASSERT_EQ(sets.size(), 2u);
        EXPECT_EQ(sets[0].kind, QueryKind::Range);
        EXPECT_EQ(sets[0].term1, c.t1);
        EXPECT_EQ(sets[0].term2, c.t2);
    }
}

TEST(ParseQuery, ErrorsGiveTheirPosition) {
    // Fourteen sets take 3 + 13 * 7 = 94 characters. After the four characters of the next
    // operator and its blanks, a fifteenth set starts at 99, which is size() + 5.
    std::string fourteen = "W=A";
    for (int i = 1; i < 14; ++i) fourteen += " OR W=A";
    // Positions count from 1. A set or term missing at the end is reported one past the text, so
    // the 13 characters of WORD=UNIX AND give 14. A bad distance is reported where ADJ begins, at
    // 11, not at its digits.
    const struct {
        std::string expr;
        size_t pos;
        const char* message;
    } cases[] = {
        {"", 1, "a set"},
        {"WORD UNIX", 6, "'=', '>=' or '<='"},
        {"WORD=UNIX XOR W=B", 11, "AND, OR or NOT"},
        {"WORD=UNIX AND", 14, "missing after AND"},
        {"WORD=UNIX ADJ0 SYSTEM", 11, "1 to 9"},
        {"WORD=UNIX ADJ10 SYSTEM", 11, "1 to 9"},
        {"WORD=UNIX ADJ", 11, "1 to 9"},
        {"WORD=UNIX ADJ3", 15, "second term"},
        {"WORD=..9", 6, "both sides"},
        {"WORD=\"UNIX", 6, "not closed"},
        {"=UNIX", 1, "index name"},
        {"WORD=", 6, "term expected"},
        {fourteen + " OR W=B", fourteen.size() + 5, "at most 14 sets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        std::vector<QuerySet> sets;
        QueryProblem problem;
        EXPECT_FALSE(ParseQuery(c.expr, sets, problem));
        EXPECT_EQ(problem.pos, c.pos);
        EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
    }
    std::vector<QuerySet> sets;
    QueryProblem problem;
    EXPECT_TRUE(ParseQuery(fourteen, sets, problem));  // 14 sets are allowed
    EXPECT_EQ(sets.size(), 14u);
    EXPECT_TRUE(ParseQuery("W=ADJUST", sets, problem));  // a term, not an operator
}

// The indexes of the term browser tests: NUMBERED "T000".."T069" over six blocks, WORDS
// (text with blanks), YEAR (numeric, "  1980".."  1999").
class QueryTest : public GetsTest {
protected:
    // The base class resets the session first. The indexes are then added in a fixed order, which
    // gives NUMBERED, WORDS and YEAR the numbers 0, 1 and 2 that the cases pass to the browser.
    void SetUp() override {
        GetsTest::SetUp();
        AddBrowserIndexes(db);
        db.open(dir);
    }
    // The set the term browser builds in slot 0 from the keys.
    SearchSetData Browsed(int ndx, const std::function<void(dkt::Script&)>& keys) {
        dkt::Script s;
        keys(s);
        auto& b = StartScreen(std::move(s));
        EXPECT_EQ(Drive(b, [&] { return GetTerm(0, ndx, "", 0); }), 0);
        // Returned by value, because the next Browsed or Typed call fills slot 0 again.
        return SearchSet[0];
    }
    // The first set of a typed query.
    SearchSetData Typed(const std::string& expr, std::vector<std::string>* notes = nullptr) {
        std::vector<QuerySet> sets;
        QueryProblem problem;
        EXPECT_TRUE(ParseQuery(expr, sets, problem)) << problem.message;
        std::vector<std::string> n;
        // A set that selects nothing still counts as Resolved and is only mentioned in the notes,
        // so callers that care must ask for them.
        EXPECT_EQ(ResolveQuery(sets, n, problem), ResolveResult::Resolved) << problem.message;
        if (notes) *notes = n;
        EXPECT_EQ(NumSets, static_cast<int16_t>(sets.size()));
        return SearchSet[0];
    }
};


TEST_F(QueryTest, EveryKindResolvesAsTheBrowserBuildsIt) {
    // Each key script picks the terms the query must come down to. T01* is the range T010..T019,
    // and T069* is a range with the same term at both ends. Limits that fall between terms move
    // inward: 1984.5..1990.5 gives 1985..1990, and <=2050 ends at 1999, the last term. T003..T066
    // runs from the first block to the last.
    const struct {
        const char* expr;
        int ndx;
        std::function<void(dkt::Script&)> keys;
    } cases[] = {
        {"NUMBERED=T030", 0, [](dkt::Script& s) { s.keys("T030").enter(); }},
        {"numbered=t030", 0, [](dkt::Script& s) { s.keys("T030").enter(); }},
        {"NUMBERED=T010..T020", 0, [](dkt::Script& s) { s.keys("T010").key(9).keys("T020").enter(); }},
        {"NUMBERED=T003..T066", 0, [](dkt::Script& s) { s.keys("T003").key(9).keys("T066").enter(); }},
        {"NUMBERED>=T060", 0, [](dkt::Script& s) { s.keys("T060").ext(52).enter(); }},
        {"NUMBERED<=T005", 0, [](dkt::Script& s) { s.keys("T005").ext(51).enter(); }},
        {"NUMBERED=T010 ADJ3 T040", 0, [](dkt::Script& s) { s.keys("T010").ext(28).keys("T040").enter().key('3'); }},
        {"NUMBERED=T01*", 0, [](dkt::Script& s) { s.keys("T010").key(9).keys("T019").enter(); }},
        {"NUMBERED=T0*", 0, [](dkt::Script& s) { s.key(9).ext(79).enter(); }},
        {"NUMBERED=T069*", 0, [](dkt::Script& s) { s.keys("T069").key(9).enter(); }},
        {"WORDS=\"APPLE PIE\"", 1, [](dkt::Script& s) { s.keys("APPLE PIE").enter(); }},
        {"WORDS=new*", 1, [](dkt::Script& s) { s.keys("NEW").key(9).keys("NEWS").enter(); }},
        {"WORDS=1", 1, [](dkt::Script& s) { s.keys("1").enter(); }},
        {"WORDS=19..2", 1, [](dkt::Script& s) { s.keys("19").key(9).keys("2").enter(); }},
        {"YEAR=1985", 2, [](dkt::Script& s) { s.keys("1985").enter(); }},
        {"YEAR=1985.0", 2, [](dkt::Script& s) { s.keys("1985").enter(); }},
        {"YEAR=1984.5..1990.5", 2, [](dkt::Script& s) { s.keys("1985").key(9).keys("1990").enter(); }},
        {"YEAR<=1990.5", 2, [](dkt::Script& s) { s.keys("1990").ext(51).enter(); }},
        {"YEAR>=1999", 2, [](dkt::Script& s) { s.keys("1999").ext(52).enter(); }},
        {"YEAR<=2050", 2, [](dkt::Script& s) { s.ext(79).ext(51).enter(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        const SearchSetData browsed = Browsed(c.ndx, c.keys);
        std::vector<std::string> notes;
        const SearchSetData typed = Typed(c.expr, &notes);
        dkt::ExpectSameSet(typed, browsed);
        // The message is evaluated only when the check fails, and then there is a first note to
        // show.
        EXPECT_TRUE(notes.empty()) << notes.front();
    }
}

TEST_F(QueryTest, AReversedRangeIsTakenTheOtherWayRoundWithANote) {
    const SearchSetData browsed = Browsed(0, [](dkt::Script& s) { s.keys("T010").key(9).keys("T020").enter(); });
    std::vector<std::string> notes;
    // The limits are swapped and the query goes on, so the set must equal the one browsed from low
    // to high; the note is the only trace of the swap.
    dkt::ExpectSameSet(Typed("NUMBERED=T020..T010", &notes), browsed);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("runs backwards: taken as T010..T020"), std::string::npos) << notes[0];
}

TEST_F(QueryTest, LaterSetsCarryTheirOperator) {
    // The operator is stored with the set that follows it, so the checks begin at slot 1.
    // SearchType is 1 for a single term, 12 for a range and 13 for a set open at its high end.
    Typed("YEAR=1985 AND WORDS=B OR NUMBERED=T001..T002 NOT YEAR>=1990");
    EXPECT_EQ(SearchSet[1].Logic, 1);
    EXPECT_EQ(SearchSet[1].SearchType, 1);
    EXPECT_EQ(SearchSet[2].Logic, 2);
    EXPECT_EQ(SearchSet[2].SearchType, 12);
    EXPECT_EQ(SearchSet[3].Logic, 3);
    EXPECT_EQ(SearchSet[3].SearchType, 13);
}

TEST_F(QueryTest, SetsThatSelectNothingHaveNoPostingsAndANote) {
    // T0305 and 1985.5 fall between two terms, while T03 and APPLE are only the beginnings of
    // terms and would need a *. The other single sets lie wholly outside their index. In the ADJ
    // case T001 exists, but the missing T999 empties the whole set, so both counts are 0.
    for (const char* expr : {"NUMBERED=T0305", "NUMBERED=T03", "NUMBERED=U*", "YEAR=1985.5", "YEAR=2001..2005",
                             "YEAR<=1970", "YEAR>=2000", "WORDS=APPLE", "NUMBERED=T001 ADJ2 T999"}) {
        SCOPED_TRACE(expr);
        std::vector<std::string> notes;
        const SearchSetData s = Typed(expr, &notes);
        EXPECT_EQ(s.Count, 0);
        EXPECT_EQ(s.Count2, 0);
        EXPECT_EQ(s.SearchType, 0);
        ASSERT_EQ(notes.size(), 1u);
        // A search backwards from position 0 can match only at the start, so this tests the
        // prefix. Notes number the sets from 1, SearchSet from 0.
        EXPECT_EQ(notes[0].rfind("set 1: ", 0), 0u) << notes[0];
    }
}

TEST_F(QueryTest, UnknownIndexAndWrongTermsAreUsageErrors) {
    // The grammar accepts these expressions. Whether the index exists and the term suits its type
    // is settled only when the query is resolved: a numeric index takes neither letters nor a *.
    for (const char* expr : {"NOSUCH=A", "YEAR=19x0", "YEAR=19*", "WORDS=A AND YEAR=1985..x"}) {
        SCOPED_TRACE(expr);
        std::vector<QuerySet> sets;
        QueryProblem problem;
        ASSERT_TRUE(ParseQuery(expr, sets, problem));
        std::vector<std::string> notes;
        EXPECT_EQ(ResolveQuery(sets, notes, problem), ResolveResult::Usage);
        EXPECT_GT(problem.pos, 0u);
        // In the last expression WORDS=A is good by itself, yet the bad second set leaves no sets
        // at all, so a query is never left half resolved.
        EXPECT_EQ(NumSets, 0);
    }
}

}  // namespace

namespace {

// A UTF-8 database: typed text folds as the builder folds words, and a typed Han word
// longer than a pair becomes an adjacency of its pairs.
TEST_F(GetsTest, Utf8TypedQueriesFoldAndHanWordsBecomePairs) {
    std::vector<std::string> terms = {"МОСКВА", "CREME", "ΑΘΗΝΑ", "京", "京都", "東", "東京", "都", "都に"};
    // The index must hold its terms in ascending order and add() writes them as given. Strings
    // compare by unsigned bytes, which puts the Latin word first, then Greek, Cyrillic and Han.
    std::sort(terms.begin(), terms.end());
    IndexLayout layout;
    layout.name = "WORDS";
    layout.type = '3';
    layout.top = 13;
    layout.terms = terms;
    db.add(layout);
    db.open(dir);
    // Set before the first query is resolved, since the folding and the splitting into pairs
    // checked below belong to UTF-8 text.
    DbWords = {words::TextForm::Utf8, false};
    const auto typed = [](const std::string& expr) {
        std::vector<QuerySet> sets;
        QueryProblem problem;
        EXPECT_TRUE(ParseQuery(expr, sets, problem)) << problem.message;
        std::vector<std::string> notes;
        EXPECT_EQ(ResolveQuery(sets, notes, problem), ResolveResult::Resolved) << problem.message;
        // A note would mean that the folded word was not found in the index.
        EXPECT_TRUE(notes.empty()) << expr << ": " << notes.front();
        return SearchSet[0];
    };
    for (const char* word : {"москва", "Москва", "МОСКВА"}) EXPECT_EQ(typed(std::string("WORDS=") + word).Term1, "МОСКВА");
    // Folding drops the accent as well as the case; the index holds only the plain capitals.
    EXPECT_EQ(typed("WORDS=Crème").Term1, "CREME");
    EXPECT_EQ(typed("WORDS=αθηνα").Term1, "ΑΘΗΝΑ");
    EXPECT_EQ(typed("WORDS=東京").Term1, "東京");
    // The pairs of three characters overlap: 東京 starts at character 0 and 京都 at 1, hence distance
    // 1.
    const SearchSetData three = typed("WORDS=東京都");
    EXPECT_EQ(three.Term1, "東京");
    EXPECT_EQ(three.Term2, "京都");
    EXPECT_EQ(three.AdjDist, 1);
    // Four characters are covered by the first and the last pair, which start at 0 and 2, hence
    // distance 2. The middle pair 京都 is not needed.
    const SearchSetData four = typed("WORDS=東京都に");
    EXPECT_EQ(four.Term1, "東京");
    EXPECT_EQ(four.Term2, "都に");
    EXPECT_EQ(four.AdjDist, 2);
}

}  // namespace

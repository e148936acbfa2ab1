// Queries written as text, for delvekit-search --query. The grammar, in code page 437:
//
//   query  := set { OP set }            OP := AND | OR | NOT    (any case, 1 to 14 sets)
//   set    := NAME '=' TERM             one term
//           | NAME '=' TERM '..' TERM   a range of terms
//           | NAME '>=' TERM            the term and every term after it
//           | NAME '<=' TERM            every term up to the term
//           | NAME '=' TERM '*'         every term that begins with TERM (text indexes)
//           | NAME '=' TERM ADJn TERM   the two terms within n words (n = 1 to 9)
//
// NAME and TERM are words without blanks, or text in double quotes ("SEE ALSO"); a NAME
// ends at '=', '<' or '>', an unquoted TERM at a blank. The sets are evaluated left to
// right as the search evaluates a query: the first starts the result, each OP joins the
// next set to the result so far.
//
// Each set is resolved through its index exactly as the term browser resolves typed text:
// index names and terms are compared in capitals (numeric indexes by value), a term is the
// entry the browser finds for it, and the counts and posting addresses come from
// MakeSearchSet. A single term (and each term of ADJn) must be in the index; a range's or
// a relation's low end is the first term at or after it, its high end the last term at or
// before it; a set that selects no term gets 0 postings and a note.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "delvekit.h"

namespace dk {

enum class QueryKind { Term, Range, AtOrAbove, AtOrBelow, Prefix, Adjacency };

struct QuerySet {
    int logic = 0;             // 0 for the first set, then 1 AND, 2 OR, 3 NOT
    std::string index;         // as written
    QueryKind kind = QueryKind::Term;
    std::string term1, term2;  // as written (term2: a range's high end, ADJ's second term)
    int dist = 0;              // ADJn
    size_t pos = 0;            // where the set begins in the expression (from 1)
    size_t term_pos = 0;       // where its first term begins
};

struct QueryProblem {
    size_t pos = 0;  // character of the expression (from 1); 0 when it is not about one place
    std::string message;
};

// Parses an expression. False, with problem set, on a syntax error, a bad distance or more
// than 14 sets.
bool ParseQuery(std::string_view expr, std::vector<QuerySet>& sets, QueryProblem& problem);

// The index of that name, compared in capitals; -1 when there is none.
int FindIndexByName(const std::string& name);

enum class ResolveResult { Resolved, Usage, Damaged };

// Makes the query (SearchSet, NumSets) from parsed sets. Usage: an unknown index, a term
// that a numeric index cannot hold, a prefix on an index that is not a text index.
// Damaged: an index file could not be read (problem says which index and why). Sets that
// select nothing add a note each ("WORD=FOO: no such term in WORD").
ResolveResult ResolveQuery(const std::vector<QuerySet>& sets, std::vector<std::string>& notes,
                           QueryProblem& problem);

}  // namespace dk

// Query building: search-set entry, the term browser over the index files, the query editor.
#pragma once

#include <string>

#include "delvekit.h"

namespace dk {

// Builds one search set in slot querynum: the logic menu (not for slot 0), the index list
// and the term browser. Returns the set's logic code, or -1 when the user abandoned it.
int GetSearchSet(int querynum, int input_indexnum, const std::string& input_term,
                 int input_opnum);
// The logic menu: 1 AND, 2 OR, 3 NOT, -1 on Esc. opnum -1 starts on the last choice.
int GetLogic(int opnum);
// The index list; hands the chosen index to the term browser. Returns its result or -1.
int GetIndex(int querynum, int input_indexnum, const std::string& input_term, int logic_op);
// The distance menu of an adjacency pair: 1 to 9, -1 on Esc.
int GetAdjDist(int input_dist);
// The term browser: fills slot querynum and returns opnum, or returns -1 (slot unchanged).
int GetTerm(int querynum, int input_indexnum, const std::string& search_term, int opnum);
// Writes term window entry termnum ("%23s            %7lu", 42 characters).
void ShowTerm(int termnum, int row, int col, int color);
// The term browser's key legend (rows 21-23) and heading (row 3).
void ShowGetTermMenu();
// The query editor: re-enter, insert above or delete the highlighted set.
void EditQuery();

}  // namespace dk

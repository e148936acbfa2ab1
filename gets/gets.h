// Query building: search-set entry, the term browser over the index files, the query editor.
#pragma once

#include <string>

#include "delvekit.h"

namespace dk {

int GetSearchSet(int querynum, int input_indexnum, const std::string& input_term,
                 int input_opnum);
void EditQuery();

}  // namespace dk

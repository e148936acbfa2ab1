// Temporary entry point until the search-set entry screens land: abandons the set.
#include "gets/gets.h"

namespace dk {

int GetSearchSet(int, int, const std::string&, int) { return -1; }

}  // namespace dk

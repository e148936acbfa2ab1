// Temporary entry point until the query editor lands: leaves the query unchanged.
#include "gets/gets.h"

namespace dk {

void EditQuery() {}

}  // namespace dk

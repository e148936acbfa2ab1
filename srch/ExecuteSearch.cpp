// Temporary entry point until search execution lands: finds nothing.
#include "srch/srch.h"

namespace dk {

int32_t ExecuteSearch() { return 0; }

}  // namespace dk

#include "gets/gets_internal.h"
#include "runstate.h"

namespace dk {

// The dialogs' memory of the run.
GetsMemory& RunMemory() { return RunState<GetsMemory>(); }

}  // namespace dk

#include "gets/gets_internal.h"
#include "platform/platform.h"

namespace dk {

// The dialogs' memory of the run; a new back-end (a new session) starts it afresh.
GetsMemory& RunMemory() {
    static GetsMemory memory;
    static unsigned generation = 0;
    if (generation != plat::backend_generation()) {
        generation = plat::backend_generation();
        memory = GetsMemory{};
    }
    return memory;
}

}  // namespace dk

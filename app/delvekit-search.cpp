// delvekit-search: the batch search tool (app/searchtool.h) as a process.
#include <malloc.h>

#include <climits>

#include "app/searchtool.h"
#include "platform/dosfs.h"

namespace {

// A query's lists are made and freed set by set: blocks of up to 32 MiB freed stay with the
// allocator and serve the next set, instead of being unmapped and their pages made (and
// cleared) again. The process ends with its query, so nothing is lost by keeping them.
void KeepFreedMemory() {
#ifdef M_MMAP_THRESHOLD
    // 32 << 20 is 33,554,432 bytes: smaller requests come from the heap, not from mappings of
    // their own. The trim setting is needed as well, or free memory at the heap's top would go
    // back to the system.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    plat::keep_running_past_file_size_limit();
    KeepFreedMemory();
    return dk::FinishSearchToolOutput(dk::RunSearchTool(argc, argv));
}

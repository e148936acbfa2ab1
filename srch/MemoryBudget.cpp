// The bytes budget of a search held in memory, counted as the system counts the process's
// private memory, so that every buffer, thread stack and free block the allocator keeps is
// in it, not only the entries of the lists.
#include <atomic>
#include <mutex>

#include "platform/memory.h"
#include "srch/srch_internal.h"

namespace dk::srch {

namespace {

std::atomic<uint64_t> limit{0};  // private resident bytes allowed; 0: no budget in force

// What the process held when it first searched: the program itself, not the search.
uint64_t Baseline(uint64_t now) {
    static const uint64_t first = now;
    return first;
}

}  // namespace

MemoryBudgetScope::MemoryBudgetScope() {
    const uint64_t budget = Options().memory_bytes;
    const auto now = plat::private_resident_bytes();
    if (budget == 0 || !now) return;
    const uint64_t base = Baseline(*now);
    // Free blocks kept from an earlier search would count against this one: given back first.
    if (*now > base + budget / 2) plat::release_free_memory();
    limit.store(base + budget, std::memory_order_relaxed);
}

MemoryBudgetScope::~MemoryBudgetScope() { limit.store(0, std::memory_order_relaxed); }

void CheckMemory(size_t more) {
    const uint64_t l = limit.load(std::memory_order_relaxed);
    if (l == 0) return;
    const auto over = [&] {
        const auto now = plat::private_resident_bytes();
        return now && *now + more > l;
    };
    if (!over()) return;
    // Free blocks that the allocator keeps (of other threads, or of lists already combined)
    // are given back before the search is called too large.
    {
        static std::mutex trimming;
        const std::lock_guard lock(trimming);
        if (!over()) return;
        plat::release_free_memory();
    }
    if (over()) throw OverBudget{};
}

}  // namespace dk::srch

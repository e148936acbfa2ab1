// The process's own memory as the system counts it.
#pragma once

#include <cstdint>
#include <optional>

namespace plat {

// Bytes of the process's private memory that are resident (its heap, stacks and anonymous
// mappings; not the pages of files it maps, which the page cache holds either way);
// nothing where the system does not say.
std::optional<uint64_t> private_resident_bytes();

// Gives the memory that the allocator holds free back to the system.
void release_free_memory();

// Makes every thread that has not allocated yet share the allocator's one arena: what one
// thread frees another reuses, and release_free_memory() can give all of it back (the free
// top of a thread's own arena is kept until that thread frees more).
void share_one_allocator_arena();

}  // namespace plat

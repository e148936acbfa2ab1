/*
 * Reads the process's page counts from Linux's /proc and tunes the C library's allocator. A count
 * that cannot be opened, read or parsed gives no value instead of zero.
 */
#include "platform/memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace plat {

namespace {

// /proc/self/statm, opened once and read again from its start for each question.
int StatmFd() {
    static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    return fd;
}

}  // namespace

std::optional<uint64_t> private_resident_bytes() {
    const int fd = StatmFd();
    if (fd < 0) return std::nullopt;
    char buf[128];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return std::nullopt;
    buf[n] = '\0';
    unsigned long long size = 0, resident = 0, shared = 0;  // pages
    // A shared count above the resident one would wrap the unsigned subtraction below. With
    // 4096-byte pages, 5000 resident and 2000 shared pages give 12288000 bytes.
    if (std::sscanf(buf, "%llu %llu %llu", &size, &resident, &shared) != 3 || shared > resident) return std::nullopt;
    static const long page = ::sysconf(_SC_PAGESIZE);
    return (resident - shared) * static_cast<uint64_t>(page > 0 ? page : 4096);
}

void release_free_memory() { ::malloc_trim(0); }

void share_one_allocator_arena() { ::mallopt(M_ARENA_MAX, 1); }

}  // namespace plat

// Runs a command once and prints its wall time in seconds and its peak resident set in kB:
// the command is started directly (no shell), so that only its own start-up is counted.
//
// Usage: search_time [--stdin FILE] OUT ERR COMMAND [ARG...]
//   stdin from FILE (else /dev/null), stdout to OUT, stderr to ERR; the exit status is the
//   command's (1 when it cannot be started).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    int at = 1;
    std::string in = "/dev/null";
    if (at + 1 < argc && std::strcmp(argv[at], "--stdin") == 0) {
        in = argv[at + 1];
        at += 2;
    }
    if (argc - at < 3) {
        std::fprintf(stderr, "usage: search_time [--stdin FILE] OUT ERR COMMAND [ARG...]\n");
        return 2;
    }
    const char* out = argv[at];
    const char* err = argv[at + 1];
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[at + 2], &files, nullptr, argv + at + 2, environ) != 0) {
        std::perror(argv[at + 2]);
        return 1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("wait4");
        return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&files);
    std::printf("%.5f %ld\n", std::chrono::duration<double>(end - start).count(), usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

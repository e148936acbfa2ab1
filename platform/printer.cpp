// The print command behind the printer port: spawned without a shell, fed through a pipe.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace plat {

namespace {

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> print_command() {
    std::vector<std::string> words;
    // A variable holding only blanks yields no words and still returns below, so lpr is not tried.
    // Quotes do not group: "a b" in quotes becomes two words.
    if (const char* v = std::getenv("DELVEKIT_PRINTER"); v && *v) {
        std::stringstream in(v);
        std::string w;
        while (in >> w) words.push_back(w);
        return words;
    }
    if (on_path("lpr")) words.emplace_back("lpr");
    return words;
}

int printer_status() { return print_command().empty() ? kPrinterIoError : 0x90; }

// May block, since finish waits for the command to end.
PrintJob::~PrintJob() { finish(); }

bool PrintJob::start() {
    const std::vector<std::string> words = print_command();
    if (words.empty()) return false;
    int pipe_fd[2];
    // Close-on-exec keeps the write end out of the command; holding a copy, it would never see end
    // of input. The dup2 onto descriptor 0 does not carry the flag over.
    if (::pipe2(pipe_fd, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // The pointers refer into words, which must stay unchanged until the spawn returns.
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fd[0]);
    if (rc != 0) {
        ::close(pipe_fd[1]);
        return false;
    }
    fd_ = pipe_fd[1];
    pid_ = pid;
    return true;
}

bool PrintJob::write(const void* data, size_t n) {
    if (fd_ < 0) return false;
    // A command that stops reading must not end the program with SIGPIPE.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // With the signal ignored, writing to a closed pipe fails with EPIPE instead. The action is
    // process-wide, so the old one is put back after the loop, on failure too.
    sigaction(SIGPIPE, &ignore, &old);
    const char* p = static_cast<const char*>(data);
    bool ok = true;
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        // A pipe may take only part: if 4096 of 10000 bytes go, the next pass offers the remaining
        // 5904.
        p += w;
        n -= static_cast<size_t>(w);
    }
    sigaction(SIGPIPE, &old, nullptr);
    return ok;
}

bool PrintJob::finish() {
    // Closing comes before waiting: a command that reads to end of input would otherwise never
    // exit, and waitpid would hang.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Not started or already finished, so a second call returns false whatever the first returned.
    if (pid_ < 0) return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    pid_ = -1;
    // A command killed by a signal counts as failed, as does a nonzero status.
    return r >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace plat

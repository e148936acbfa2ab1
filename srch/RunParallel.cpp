// Work of one search step shared among threads: the step's own thread takes the first
// share (and polls), new threads the rest.
#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "srch/srch_internal.h"

namespace dk::srch {

namespace {
constexpr unsigned kMaxThreads = 12;
}

unsigned SearchThreads() {
    static const unsigned machine = std::thread::hardware_concurrency();  // read once: it asks the system
    const unsigned want = Options().threads != 0 ? Options().threads : machine;
    return std::clamp(want, 1u, kMaxThreads);
}

void RunParallel(size_t n, const std::function<void(size_t, const std::atomic<bool>&)>& job) {
    std::atomic<bool> stop{false};
    std::mutex failure_lock;
    std::exception_ptr failure;
    const auto run = [&](size_t i) {
        try {
            job(i, stop);
        } catch (...) {
            stop = true;
            const std::lock_guard lock(failure_lock);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<size_t> here{0};  // shares this thread runs: the first, and any no thread could take
    {
        std::vector<std::jthread> workers;
        for (size_t i = 1; i < n; ++i) {
            try {
                workers.emplace_back(run, i);
            } catch (const std::system_error&) {
                here.push_back(i);
            }
        }
        for (const size_t i : here) run(i);
    }  // joined
    if (failure) std::rethrow_exception(failure);
}

}  // namespace dk::srch

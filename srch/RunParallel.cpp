// Work of one search step shared among threads: the step's own thread takes the first
// share (and polls), threads of a pool kept for the process the rest. The pool's threads
// are started when first needed and then wait for the next step, so that a query of many
// steps does not start (and end) threads for every one.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/memory.h"
#include "srch/srch_internal.h"

namespace dk::srch {

namespace {
constexpr unsigned kMaxThreads = 12;

// True on a thread that is running a share: a step started from within one runs its shares
// itself (the pool is busy with the step around it).
thread_local bool in_share = false;

class Pool {
public:
    ~Pool() {
        {
            const std::lock_guard lock(m_);
            stopping_ = true;
        }
        work_.notify_all();
        workers_.clear();  // joined
    }

    // Calls share(i) for every i below n: i = 0 on this thread, the others on the pool's
    // threads or, when none is free or can be started, on this thread too. Returns when
    // all have returned.
    void run(size_t n, const std::function<void(size_t)>& share) {
        const std::lock_guard one_step(step_);  // steps of searches on other threads wait
        std::unique_lock lock(m_);
        start_workers(std::min<size_t>(n - 1, kMaxThreads - 1));
        share_ = &share;
        next_ = 1;
        end_ = n;
        pending_ = n - 1;
        lock.unlock();
        work_.notify_all();
        share(0);
        lock.lock();
        while (next_ < end_) {  // what no pool thread has taken yet
            const size_t i = next_++;
            lock.unlock();
            share(i);
            lock.lock();
            --pending_;
        }
        done_.wait(lock, [this] { return pending_ == 0; });
        share_ = nullptr;
    }

private:
    void start_workers(size_t want) {
        while (workers_.size() < want) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                return;  // as many as the system gives
            }
        }
    }

    void work() {
        in_share = true;
        std::unique_lock lock(m_);
        for (;;) {
            work_.wait(lock, [this] { return stopping_ || (share_ && next_ < end_); });
            if (stopping_) return;
            const size_t i = next_++;
            const std::function<void(size_t)>& share = *share_;
            lock.unlock();
            share(i);
            lock.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::mutex step_;
    std::mutex m_;
    std::condition_variable work_, done_;
    const std::function<void(size_t)>* share_ = nullptr;
    size_t next_ = 0, end_ = 0, pending_ = 0;
    bool stopping_ = false;
    std::vector<std::jthread> workers_;  // last: joined first when the pool goes
};

Pool& ThePool() {
    // The pool's threads allocate the lists' buffers in the arena of the search's thread:
    // one arena's free memory is reused by every thread and counted once (and given back)
    // by the memory budget.
    static const bool one_arena = (plat::share_one_allocator_arena(), true);
    static Pool pool;
    (void)one_arena;
    return pool;
}

}  // namespace

unsigned SearchThreads() {
    static const unsigned machine = std::thread::hardware_concurrency();  // read once: it asks the system
    const unsigned want = Options().threads != 0 ? Options().threads : machine;
    return std::clamp(want, 1u, kMaxThreads);
}

void RunParallel(size_t n, const std::function<void(size_t, const std::atomic<bool>&)>& job) {
    if (n == 0) return;
    std::atomic<bool> stop{false};
    std::mutex failure_lock;
    std::exception_ptr failure;
    const std::function<void(size_t)> share = [&](size_t i) {
        try {
            job(i, stop);
        } catch (...) {
            stop = true;
            const std::lock_guard lock(failure_lock);
            if (!failure) failure = std::current_exception();
        }
    };
    if (n == 1 || in_share) {
        for (size_t i = 0; i < n; ++i) share(i);
    } else {
        struct InShare {
            InShare() { in_share = true; }
            ~InShare() { in_share = false; }
        } const mark;
        ThePool().run(n, share);
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace dk::srch

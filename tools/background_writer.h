// Writing a file on a thread of its own: write() copies into a block and hands each full
// block to the thread, so that the caller goes on while the kernel takes the bytes (for a
// large file most of the time of writing it goes to the kernel's page cache). Two blocks:
// the caller fills one while the other is written.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace dkbuild::detail {

class BackgroundWriter {
public:
    static constexpr size_t kBlockBytes = 4 << 20;

    explicit BackgroundWriter(std::FILE* f) : f_(f), filling_(kBlockBytes), writing_(kBlockBytes) {
        thread_ = std::thread([this] { run(); });
    }
    ~BackgroundWriter() {
        flush();
        {
            const std::lock_guard<std::mutex> hold(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // False once any write has failed.
    bool write(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (n > 0) {
            const size_t room = kBlockBytes - used_;
            const size_t take = n < room ? n : room;
            std::memcpy(filling_.data() + used_, p, take);
            used_ += take;
            p += take;
            n -= take;
            if (used_ == kBlockBytes && !hand_over()) return false;
        }
        return good();
    }
    // Waits until everything given is written; false when some of it could not be.
    bool flush() {
        if (used_ > 0 && !hand_over()) return false;
        std::unique_lock<std::mutex> hold(m_);
        cv_.wait(hold, [&] { return pending_ == 0; });
        return !failed_;
    }

private:
    bool good() {
        const std::lock_guard<std::mutex> hold(m_);
        return !failed_;
    }
    // Gives the filled block to the thread once it has written the one before.
    bool hand_over() {
        std::unique_lock<std::mutex> hold(m_);
        cv_.wait(hold, [&] { return pending_ == 0; });
        if (failed_) return false;
        filling_.swap(writing_);
        pending_ = used_;
        used_ = 0;
        cv_.notify_all();
        return true;
    }
    void run() {
        std::unique_lock<std::mutex> hold(m_);
        for (;;) {
            cv_.wait(hold, [&] { return stop_ || pending_ > 0; });
            if (pending_ == 0) return;
            const size_t n = pending_;
            hold.unlock();
            const bool ok = std::fwrite(writing_.data(), 1, n, f_) == n;
            hold.lock();
            if (!ok) failed_ = true;
            pending_ = 0;
            cv_.notify_all();
        }
    }

    std::FILE* f_;
    std::vector<unsigned char> filling_, writing_;
    size_t used_ = 0;     // bytes of filling_ (the caller's alone)
    size_t pending_ = 0;  // bytes of writing_ the thread has still to write
    bool failed_ = false, stop_ = false;
    std::mutex m_;
    std::condition_variable cv_;
    std::thread thread_;  // last: started once everything above is set
};

}  // namespace dkbuild::detail

// Work on pieces of an input side by side, handed out in input order: pieces are cut one
// at a time (under a lock, by whichever thread is free), worked on several threads, and
// taken back by one consumer in the order they were cut. At most `window` pieces are cut
// and not yet taken, so memory stays bounded whatever the input's size. With no threads,
// next() cuts and works each piece itself: the pieces, and so the results, are the same.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace dkbuild::detail {

template <class Piece>
class OrderedWork {
public:
    using Cut = std::function<bool(Piece&)>;   // fills the next piece; false at the end of the input
    using Work = std::function<void(Piece&)>;  // must not throw (keep a failure in the piece)

    OrderedWork(unsigned threads, size_t window, Cut cut, Work work)
        : cut_(std::move(cut)), work_(std::move(work)), window_(window < 1 ? 1 : window) {
        for (unsigned t = 0; t < threads; ++t) pool_.emplace_back([this] { run(); });
    }
    ~OrderedWork() {
        {
            const std::lock_guard<std::mutex> hold(m_);
            stop_ = true;
        }
        work_cv_.notify_all();
        for (auto& t : pool_) t.join();
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // The next piece in input order, worked; false when the input is over.
    bool next(Piece& out) {
        if (pool_.empty()) {
            out = Piece{};
            if (over_ || !cut_(out)) return over_ = true, false;
            work_(out);
            return true;
        }
        std::unique_lock<std::mutex> hold(m_);
        done_cv_.wait(hold, [&] { return done_.count(taken_) || (over_ && taken_ >= cut_count_); });
        const auto it = done_.find(taken_);
        if (it == done_.end()) return false;
        out = std::move(it->second);
        done_.erase(it);
        ++taken_;
        work_cv_.notify_one();
        return true;
    }

private:
    void run() {
        for (;;) {
            Piece piece;
            size_t number = 0;
            {
                std::unique_lock<std::mutex> hold(m_);
                work_cv_.wait(hold, [&] { return stop_ || over_ || cut_count_ - taken_ < window_; });
                if (stop_ || over_) return;
                // Cutting is done under the lock: it reads the input in order.
                if (!cut_(piece)) {
                    over_ = true;
                    work_cv_.notify_all();
                    done_cv_.notify_all();
                    return;
                }
                number = cut_count_++;
            }
            work_(piece);
            const std::lock_guard<std::mutex> hold(m_);
            done_.emplace(number, std::move(piece));
            done_cv_.notify_all();
        }
    }

    Cut cut_;
    Work work_;
    size_t window_;
    std::mutex m_;
    std::condition_variable work_cv_, done_cv_;
    std::map<size_t, Piece> done_;
    size_t cut_count_ = 0, taken_ = 0;
    bool over_ = false, stop_ = false;
    std::vector<std::thread> pool_;  // last: started once everything above is set
};

}  // namespace dkbuild::detail

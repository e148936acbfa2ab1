// External sort of postings.
#include "sorter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <queue>
#include <random>

#include "internal.h"

namespace dkbuild::detail {

int compare_terms(TermOrder order, std::string_view a, std::string_view b) {
    switch (order) {
        case TermOrder::Numeric: {
            const int c = compare_numbers(a, b);
            if (c != 0) return c;
            break;
        }
        case TermOrder::LengthBytes:
            if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
            break;
        case TermOrder::Bytes: break;
    }
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

bool ItemLess::operator()(const PostingItem& a, const PostingItem& b) const {
    if (a.index != b.index) return a.index < b.index;
    const int c = compare_terms((*orders)[a.index], a.term_view(), b.term_view());
    if (c != 0) return c < 0;
    if (a.addr != b.addr) return a.addr < b.addr;
    return a.pos < b.pos;
}

namespace {
constexpr size_t kFanIn = 64;
}

ExternalSorter::ExternalSorter(std::string tmp_dir, size_t budget_bytes, std::vector<TermOrder> orders)
    : dir_(std::move(tmp_dir)), orders_(std::move(orders)) {
    capacity_ = std::max<size_t>(budget_bytes / sizeof(PostingItem), 256);
    buffer_.reserve(std::min<size_t>(capacity_, 1 << 20));
    std::random_device rd;
    stem_ = ".dkbuild-" + std::to_string(rd()) + "-";
}

ExternalSorter::~ExternalSorter() {
    std::error_code ec;
    for (const auto& f : all_files_) std::filesystem::remove(f, ec);
}

std::string ExternalSorter::new_run_name() {
    std::string name = (std::filesystem::path(dir_) / (stem_ + std::to_string(all_files_.size()) + ".run")).string();
    all_files_.push_back(name);
    return name;
}

bool ExternalSorter::add(const PostingItem& item) {
    buffer_.push_back(item);
    if (buffer_.size() >= capacity_) return spill();
    return true;
}

bool ExternalSorter::spill() {
    std::sort(buffer_.begin(), buffer_.end(), ItemLess{&orders_});
    const std::string name = new_run_name();
    FilePtr f = open_file(name, "wb");
    if (!f || (!buffer_.empty() &&
               std::fwrite(buffer_.data(), sizeof(PostingItem), buffer_.size(), f.get()) != buffer_.size()) ||
        std::fflush(f.get()) != 0) {
        error_ = "cannot write the sort file " + name + " (is the disk full?)";
        return false;
    }
    runs_.push_back(name);
    ++runs_total_;
    buffer_.clear();
    return true;
}

namespace {

// Reads a run file in chunks.
class RunReader {
public:
    RunReader(const std::string& path, size_t chunk) : f_(open_file(path, "rb")), chunk_(chunk) {}
    bool ok() const { return static_cast<bool>(f_); }
    // The current item, or nullptr at the end.
    const PostingItem* current() {
        if (pos_ < buf_.size()) return &buf_[pos_];
        if (!f_) return nullptr;
        buf_.resize(chunk_);
        const size_t n = std::fread(buf_.data(), sizeof(PostingItem), chunk_, f_.get());
        buf_.resize(n);
        pos_ = 0;
        if (n == 0) {
            f_.reset();
            return nullptr;
        }
        return &buf_[0];
    }
    void advance() { ++pos_; }

private:
    FilePtr f_;
    size_t chunk_;
    std::vector<PostingItem> buf_;
    size_t pos_ = 0;
};

}  // namespace

bool ExternalSorter::merge(const std::vector<std::string>& inputs,
                           const std::function<bool(const PostingItem&)>& sink) {
    const size_t chunk = std::max<size_t>(1024, capacity_ / (2 * kFanIn));
    std::vector<RunReader> readers;
    readers.reserve(inputs.size());
    for (const auto& in : inputs) {
        readers.emplace_back(in, chunk);
        if (!readers.back().ok()) {
            error_ = "cannot read the sort file " + in;
            return false;
        }
    }
    const ItemLess less{&orders_};
    auto greater = [&](size_t a, size_t b) { return less(*readers[b].current(), *readers[a].current()); };
    std::priority_queue<size_t, std::vector<size_t>, decltype(greater)> heap(greater);
    for (size_t i = 0; i < readers.size(); ++i)
        if (readers[i].current()) heap.push(i);
    while (!heap.empty()) {
        const size_t i = heap.top();
        heap.pop();
        if (!sink(*readers[i].current())) return false;
        readers[i].advance();
        if (readers[i].current()) heap.push(i);
    }
    return true;
}

bool ExternalSorter::finish(const std::function<bool(const PostingItem&)>& sink) {
    if (runs_.empty()) {
        std::sort(buffer_.begin(), buffer_.end(), ItemLess{&orders_});
        for (const auto& item : buffer_)
            if (!sink(item)) return false;
        buffer_.clear();
        return true;
    }
    if (!buffer_.empty() && !spill()) return false;
    buffer_.shrink_to_fit();
    // Merge passes until one pass can take every run.
    while (runs_.size() > kFanIn) {
        std::vector<std::string> next;
        for (size_t start = 0; start < runs_.size(); start += kFanIn) {
            const std::vector<std::string> group(runs_.begin() + static_cast<long>(start),
                                                 runs_.begin() + static_cast<long>(std::min(runs_.size(), start + kFanIn)));
            const std::string out_name = new_run_name();
            FilePtr out = open_file(out_name, "wb");
            if (!out) {
                error_ = "cannot write the sort file " + out_name;
                return false;
            }
            bool write_ok = true;
            if (!merge(group, [&](const PostingItem& it) {
                    write_ok = std::fwrite(&it, sizeof it, 1, out.get()) == 1;
                    return write_ok;
                })) {
                if (!write_ok) error_ = "cannot write the sort file " + out_name + " (is the disk full?)";
                return false;
            }
            if (std::fflush(out.get()) != 0) {
                error_ = "cannot write the sort file " + out_name + " (is the disk full?)";
                return false;
            }
            std::error_code ec;
            for (const auto& g : group) std::filesystem::remove(g, ec);
            next.push_back(out_name);
        }
        runs_ = std::move(next);
    }
    return merge(runs_, sink);
}

}  // namespace dkbuild::detail

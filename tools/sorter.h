// External sort of postings: held in memory up to a budget, then sorted runs on disk that
// are merged (in several passes when there are many) into one ordered stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dkbuild::detail {

// How the terms of one index are ordered: as the program compares them.
enum class TermOrder {
    Bytes,        // unsigned byte order (text terms)
    Numeric,      // by value of canonical numbers (type '1' indexes)
    LengthBytes,  // canonical numbers right-aligned later: shorter first, then bytes
};

struct PostingItem {
    uint32_t addr = 0;
    uint16_t pos = 0;
    uint16_t reclen = 0;
    uint16_t index = 0;
    uint8_t len = 0;
    char term[23] = {};
    std::string_view term_view() const { return {term, len}; }
    void set_term(std::string_view t) {
        len = static_cast<uint8_t>(t.size() < sizeof term ? t.size() : sizeof term);
        std::memcpy(term, t.data(), len);
    }
};

int compare_terms(TermOrder order, std::string_view a, std::string_view b);

struct ItemLess {
    const std::vector<TermOrder>* orders = nullptr;
    bool operator()(const PostingItem& a, const PostingItem& b) const;
};

class ExternalSorter {
public:
    ExternalSorter(std::string tmp_dir, size_t budget_bytes, std::vector<TermOrder> orders);
    ~ExternalSorter();
    ExternalSorter(const ExternalSorter&) = delete;
    ExternalSorter& operator=(const ExternalSorter&) = delete;

    // Adds one posting; false (with error()) when a run cannot be written.
    bool add(const PostingItem& item);
    // Delivers every posting in order; stops early when sink returns false.
    bool finish(const std::function<bool(const PostingItem&)>& sink);
    const std::string& error() const { return error_; }
    size_t runs_written() const { return runs_total_; }

private:
    bool spill();
    bool merge(const std::vector<std::string>& inputs, const std::function<bool(const PostingItem&)>& sink);
    std::string new_run_name();

    std::string dir_;
    size_t capacity_;
    std::vector<TermOrder> orders_;
    std::vector<PostingItem> buffer_;
    std::vector<std::string> runs_;
    std::vector<std::string> all_files_;
    size_t runs_total_ = 0;
    std::string error_;
    std::string stem_;
};

}  // namespace dkbuild::detail

// Postings grouped by term: each posting is filed under its term as it arrives (a hash
// table of the terms seen), held in memory up to a budget, and delivered term by term in
// the program's term order. Postings arrive record by record, so the postings of one term
// are already in (record address, word position) order: ordering them is a counting sort
// by term, with a comparison sort of the distinct terms only. Past the budget, the groups
// go to sorted runs on disk that are merged group by group.
#pragma once

#include <bit>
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

int compare_terms(TermOrder order, std::string_view a, std::string_view b);

// One stretch of postings of a term: `count` hit entries of 8 bytes (record address,
// word position, record length, little-endian) at `entries`. A term may come in several
// consecutive stretches.
struct TermPostings {
    uint16_t index;
    std::string_view term;
    const unsigned char* entries;
    size_t count;
};
using PostingSink = std::function<bool(const TermPostings&)>;

class PostingCollector {
public:
    static constexpr size_t kMaxTerm = 23;  // longest term of the level-2 entries

    PostingCollector(std::string tmp_dir, size_t budget_bytes, std::vector<TermOrder> orders);
    ~PostingCollector();
    PostingCollector(const PostingCollector&) = delete;
    PostingCollector& operator=(const PostingCollector&) = delete;

    // A term as the table holds it: its bytes, zero bytes after them and its length last
    // (0xFF for a term too long to hold, which matches none), compared as one block.
    static constexpr size_t kKeyBytes = kMaxTerm + 1;
    // The key of the `length` bytes at `text`, which must be followed by at least kKeyBytes
    // readable bytes (it reads whole words).
    static void make_key(const char* text, size_t length, char* key) {
        uint64_t w[3];
        static_assert(sizeof w == kKeyBytes);
        static_assert(std::endian::native == std::endian::little, "the masks keep a word's first bytes");
        std::memcpy(w, text, sizeof w);
        const size_t n = length < kMaxTerm ? length : kMaxTerm;
        for (size_t k = 0; k < 3; ++k) {
            const size_t have = n > 8 * k ? n - 8 * k : 0;
            if (have < 8) w[k] &= have ? ~uint64_t{0} >> (64 - 8 * have) : 0;
        }
        std::memcpy(key, w, sizeof w);
        key[kMaxTerm] = static_cast<char>(length <= kMaxTerm ? length : 0xFF);
    }
    // The hash of a term of an index, for add.
    static uint64_t hash(uint16_t index, std::string_view term);
    // The number of a term (its key from make_key, hash from hash()) until the next run.
    uint32_t term_id(uint16_t index, const char* key, uint64_t hash) { return find_or_add(index, key, hash); }
    // Brings the table slot of a hash into the cache ahead of its look-up.
    void prefetch(uint64_t hash) const { __builtin_prefetch(&table_[hash & (table_.size() - 1)]); }
    // Files one posting of a term; the same term, record and position again is dropped.
    void add(uint32_t term, uint32_t addr, uint16_t pos, uint16_t reclen);
    // Called between records: writes a run when the budget is used up. False (error())
    // when the run cannot be written.
    bool end_record();
    // Delivers every term's postings in order; stops early when sink returns false.
    bool finish(const PostingSink& sink);
    // The same for collectors that each took the terms of one part of the hash range
    // (so no term is in two of them): their terms merged into one order. *error names
    // what failed.
    static bool finish_all(const std::vector<PostingCollector*>& parts, const PostingSink& sink, std::string* error);
    const std::string& error() const { return error_; }
    size_t runs_written() const { return runs_total_; }

private:
    // A term with its text inline (terms are at most 23 bytes), so that a look-up touches
    // one table slot and one term.
    struct Term {
        char key[kKeyBytes];  // make_key's, with the length cut to kMaxTerm
        uint16_t index;
        uint32_t count = 0;
        uint32_t last_addr = 0;
        uint16_t last_pos = 0;
    };
    struct Slot {
        uint32_t term_plus_one;  // 0: free
        uint32_t hash_high;      // the upper half of the term's hash, to pass over others
    };
    struct Entry {
        uint32_t term;
        uint32_t addr;
        uint16_t pos, reclen;
    };
    static std::string_view term_text(const Term& t) { return {t.key, static_cast<uint8_t>(t.key[kMaxTerm])}; }
    uint32_t find_or_add(uint16_t index, const char* key, uint64_t hash);
    void grow_table();
    size_t memory_used() const;
    bool emit(const PostingSink& sink);  // the groups in memory, in order, then cleared
    // The groups in memory in order: their postings in *out, each group's first entry there.
    struct Group {
        uint32_t term;
        size_t first;
    };
    std::vector<Group> sorted_groups(std::vector<unsigned char>& out);
    void clear_memory();
    bool merge_passes(const PostingSink& sink);
    bool spill();
    bool merge(const std::vector<std::string>& inputs, const PostingSink& sink);
    std::string new_run_name();

    std::string dir_;
    size_t budget_;
    std::vector<TermOrder> orders_;
    std::vector<Term> terms_;
    std::vector<Slot> table_;  // open addressing; size a power of two
    std::vector<Entry> entries_;
    std::vector<std::string> runs_;
    std::vector<std::string> all_files_;
    size_t runs_total_ = 0;
    std::string error_;
    std::string stem_;
};

}  // namespace dkbuild::detail

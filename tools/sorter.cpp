// Postings grouped by term, in memory and in runs on disk.
#include "sorter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <mutex>
#include <queue>
#include <random>
#include <thread>

#include "formats/entries.h"
#include "internal.h"

namespace dkbuild::detail {

// Returns a negative, zero or positive number, so callers should test the sign. When the numeric
// order calls two terms equal, the byte comparison decides, so zero means identical bytes and
// distinct terms don't tie.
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
    // In byte order a prefix sorts first: "ab" against "abc" agrees over n = 2 bytes, then the
    // shorter size gives -1.
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

namespace {

constexpr size_t kFanIn = 256;  // runs merged at once (each an open file)
// 12 bytes for an Entry plus 8 for its encoded form, since sorted_groups() holds both at once.
// Keep it in step with Entry.
constexpr size_t kEntryCost = sizeof(uint32_t) * 3 + 8;  // an entry in memory and its place in the output
constexpr size_t kTermCost = 64;                         // a term's record and its table slots
constexpr size_t kChunkEntries = 1 << 17;                // postings read from a run at a time (1 MB)


// Elsewhere the file steps through entries with a literal 8, which has to agree with
// kHitEntryBytes.
void put_entry(unsigned char* p, uint32_t addr, uint16_t pos, uint16_t reclen) {
    dk::fmt::EncodeHit(std::span<uint8_t, dk::fmt::kHitEntryBytes>(p, dk::fmt::kHitEntryBytes), {addr, pos, reclen});
}

// A run file: groups of [index u16][term length u8][term][count u32][count x 8 bytes].
class RunWriter {
public:
    explicit RunWriter(const std::string& path) : f_(open_file(path, "wb")) {
        if (f_) std::setvbuf(f_.get(), nullptr, _IOFBF, 1 << 20);
    }
    bool ok() const { return static_cast<bool>(f_) && good_; }
    // One call writes one group. While runs are merged, a long term arrives in several chunks and
    // becomes several consecutive groups of the same term, which the reader side accepts. The term
    // must fit the single length byte. After a failure good_ stays false and nothing more is
    // written.
    bool write(const TermPostings& g) {
        unsigned char head[3 + 255 + 4];
        head[0] = static_cast<unsigned char>(g.index);
        head[1] = static_cast<unsigned char>(g.index >> 8);
        head[2] = static_cast<unsigned char>(g.term.size());
        std::memcpy(head + 3, g.term.data(), g.term.size());
        unsigned char* c = head + 3 + g.term.size();
        const auto n = static_cast<uint32_t>(g.count);
        c[0] = static_cast<unsigned char>(n);
        c[1] = static_cast<unsigned char>(n >> 8);
        c[2] = static_cast<unsigned char>(n >> 16);
        c[3] = static_cast<unsigned char>(n >> 24);
        const size_t hl = 3 + g.term.size() + 4;
        good_ = good_ && std::fwrite(head, 1, hl, f_.get()) == hl &&
                (g.count == 0 || std::fwrite(g.entries, 8, g.count, f_.get()) == g.count);
        return good_;
    }
    // Flushing here brings out write errors still hidden in the 1 MB buffer. The file must be
    // open, so test ok() first; afterwards ok() is false because the handle is gone.
    bool close() {
        good_ = good_ && std::fflush(f_.get()) == 0;
        f_.reset();
        return good_;
    }

private:
    FilePtr f_;
    bool good_ = true;
};

class RunReader {
public:
    // chunk: postings read at a time, so that the buffers of all runs of a merge stay
    // within the memory budget.
    RunReader(const std::string& path, size_t chunk) : f_(open_file(path, "rb")), chunk_(chunk) {
        if (f_) std::setvbuf(f_.get(), nullptr, _IOFBF, 1 << 16);
    }
    bool ok() const { return static_cast<bool>(f_) && !bad_; }
    // Reads the next group's head; false at the end (or on a damaged run: bad()).
    bool next() {
        unsigned char head[3];
        const size_t got = std::fread(head, 1, 3, f_.get());
        if (got == 0) return false;
        char term[255];
        unsigned char cnt[4];
        if (got != 3 || std::fread(term, 1, head[2], f_.get()) != head[2] || std::fread(cnt, 1, 4, f_.get()) != 4) {
            bad_ = true;
            return false;
        }
        index_ = static_cast<uint16_t>(head[0] | (head[1] << 8));
        term_.assign(term, head[2]);
        left_ = get32(cnt);
        return true;
    }
    uint16_t index() const { return index_; }
    const std::string& term() const { return term_; }
    // Passes the group's postings to sink in chunks.
    bool copy_to(const PostingSink& sink) {
        while (left_ > 0) {
            const size_t n = std::min<size_t>(left_, chunk_);
            buf_.resize(n * 8);
            if (std::fread(buf_.data(), 8, n, f_.get()) != n) {
                bad_ = true;
                return false;
            }
            left_ -= n;
            if (!sink({index_, term_, buf_.data(), n})) return false;
        }
        return true;
    }

private:
    FilePtr f_;
    bool bad_ = false;
    uint16_t index_ = 0;
    std::string term_;
    size_t left_ = 0;
    size_t chunk_;
    std::vector<unsigned char> buf_;
};

}  // namespace

// The index is mixed into the starting value, so the same text in two indexes hashes differently.
// The last shift folds upper bits into the lower ones, which pick the table slot.
uint64_t PostingCollector::hash(uint16_t index, std::string_view term) {
    uint64_t h = 1469598103934665603ull ^ index;
    for (unsigned char c : term) h = (h ^ c) * 1099511628211ull;
    return h ^ (h >> 29);
}

// The budget is raised to at least 4096 bytes; that minimum reserves 4096 / 20 + 1 = 205 entries.
// The table size must be a power of two, as slots are found by masking.
PostingCollector::PostingCollector(std::string tmp_dir, size_t budget_bytes, std::vector<TermOrder> orders)
    : dir_(std::move(tmp_dir)), budget_(std::max<size_t>(budget_bytes, 4096)), orders_(std::move(orders)) {
    table_.assign(1 << 12, Slot{0, 0});
    entries_.reserve(budget_ / kEntryCost + 1);  // no growth by doubling past the budget
    // The random part keeps run names apart when several collectors share one directory.
    std::random_device rd;
    stem_ = ".dkbuild-" + std::to_string(rd()) + "-";
}

// Runs that merge() has already removed are still listed, so errors from the removal are ignored.
PostingCollector::~PostingCollector() {
    std::error_code ec;
    for (const auto& f : all_files_) std::filesystem::remove(f, ec);
}

// The name is recorded before the file exists, so the destructor also removes a run whose writing
// failed. The list never shrinks, which keeps the numbers in the names from repeating.
std::string PostingCollector::new_run_name() {
    std::string name = (std::filesystem::path(dir_) / (stem_ + std::to_string(all_files_.size()) + ".run")).string();
    all_files_.push_back(name);
    return name;
}

// Only slots move; term numbers stay valid. The hash is computed again from the stored text, so
// the hash callers pass to term_id() must come from hash() on that same text, or later look-ups
// would probe from another slot.
void PostingCollector::grow_table() {
    std::vector<Slot> bigger(table_.size() * 2, Slot{0, 0});
    const size_t mask = bigger.size() - 1;
    for (const Slot& slot : table_) {
        if (!slot.term_plus_one) continue;
        const Term& t = terms_[slot.term_plus_one - 1];
        size_t i = hash(t.index, term_text(t)) & mask;
        while (bigger[i].term_plus_one) i = (i + 1) & mask;
        bigger[i] = slot;
    }
    table_.swap(bigger);
}

// Linear probing from the hash's low bits. The loop ends because at least half of the slots are
// kept free.
uint32_t PostingCollector::find_or_add(uint16_t index, const char* key, uint64_t h) {
    const size_t mask = table_.size() - 1;
    const auto high = static_cast<uint32_t>(h >> 32);
    size_t i = h & mask;
    for (; table_[i].term_plus_one; i = (i + 1) & mask) {
        if (table_[i].hash_high != high) continue;
        const Term& t = terms_[table_[i].term_plus_one - 1];
        // A key ending in 0xFF can't match here, as stored keys have that byte cut to 23. Such a
        // term gets a new number at each look-up.
        if (t.index == index && std::memcmp(t.key, key, kKeyBytes) == 0) return table_[i].term_plus_one - 1;
    }
    const auto id = static_cast<uint32_t>(terms_.size());
    Term t;
    std::memcpy(t.key, key, kKeyBytes);
    if (static_cast<uint8_t>(t.key[kMaxTerm]) > kMaxTerm) t.key[kMaxTerm] = static_cast<char>(kMaxTerm);
    t.index = index;
    terms_.push_back(t);
    // The number is stored plus one, so that term 0 isn't mistaken for a free slot.
    table_[i] = {id + 1, high};
    // With 4096 slots, the 2049th term doubles the table to 8192.
    if (terms_.size() * 2 > table_.size()) grow_table();
    return id;
}

// The repeat check looks only at the term's latest posting, so it relies on repeats arriving next
// to each other within the term. The record length isn't compared.
void PostingCollector::add(uint32_t id, uint32_t addr, uint16_t pos, uint16_t reclen) {
    Term& t = terms_[id];
    // The count test matters for a new term: its last address and position start at 0, and a first
    // posting at 0, 0 would otherwise be dropped.
    if (t.count > 0 && t.last_addr == addr && t.last_pos == pos) return;  // the same occurrence twice
    t.last_addr = addr;
    t.last_pos = pos;
    ++t.count;
    entries_.push_back({id, addr, pos, reclen});
}

// An estimate from counts, not a measurement of what the vectors have allocated.
size_t PostingCollector::memory_used() const {
    return entries_.size() * kEntryCost + terms_.size() * kTermCost;
}

// Checking only between records keeps a record's postings in one run, so the repeat check in add()
// sees the whole record. A spill empties the term table: numbers obtained from term_id() before it
// must not be used after it.
bool PostingCollector::end_record() {
    if (memory_used() < budget_) return true;
    return spill();
}

// Empties entries_ but leaves terms_, which emit() still needs for the texts and counts. Each
// term's index must be a valid position in orders_.
std::vector<PostingCollector::Group> PostingCollector::sorted_groups(std::vector<unsigned char>& out) {
    // The distinct terms in order: by index, then as the index's terms compare.
    std::vector<uint32_t> order(terms_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        const Term& x = terms_[a];
        const Term& y = terms_[b];
        if (x.index != y.index) return x.index < y.index;
        return compare_terms(orders_[x.index], term_text(x), term_text(y)) < 0;
    });
    // Counting sort of the postings by term; each term's keep their arrival order.
    std::vector<size_t> next(terms_.size());
    std::vector<Group> groups;
    groups.reserve(order.size());
    size_t at = 0;
    // Turns counts into starting places. If term 1 sorts before term 0 and they have 2 and 3
    // postings, term 1 starts at 0 and term 0 at 2; the loop below then advances each start as it
    // places entries.
    for (uint32_t id : order) {
        next[id] = at;
        groups.push_back({id, at});
        at += terms_[id].count;
    }
    out.resize(entries_.size() * 8);
    for (const Entry& e : entries_) put_entry(out.data() + 8 * next[e.term]++, e.addr, e.pos, e.reclen);
    entries_.clear();
    return groups;
}

// The table keeps its grown size, and term numbers start again from 0.
void PostingCollector::clear_memory() {
    terms_.clear();
    std::fill(table_.begin(), table_.end(), Slot{0, 0});
}

// The postings have left entries_ before the sink is first called, so an emit() that the sink
// stops can't be repeated. The views passed to the sink die with this call.
bool PostingCollector::emit(const PostingSink& sink) {
    std::vector<unsigned char> out;
    const std::vector<Group> groups = sorted_groups(out);
    for (const Group& g : groups) {
        const Term& t = terms_[g.term];
        if (!sink({t.index, term_text(t), out.data() + 8 * g.first, t.count})) return false;
    }
    clear_memory();
    return true;
}

// A run joins runs_ only after its close succeeds, so a partly written file is never merged. An
// error already recorded is kept.
bool PostingCollector::spill() {
    const std::string name = new_run_name();
    RunWriter w(name);
    if (!w.ok() || !emit([&](const TermPostings& g) { return w.write(g); }) || !w.close()) {
        if (error_.empty()) error_ = "cannot write the sort file " + name + " (is the disk full?)";
        return false;
    }
    runs_.push_back(name);
    ++runs_total_;
    return true;
}

// A k-way merge with the next unread group of each run in a heap. The order of inputs matters: it
// must be the order in which the runs were written, since it decides between equal terms.
bool PostingCollector::merge(const std::vector<std::string>& inputs, const PostingSink& sink) {
    std::vector<RunReader> readers;
    readers.reserve(inputs.size());
    // The chunks of all runs together aim at a quarter of the budget: 64 MB over 16 runs gives
    // 131072 entries, or 1 MB, each. The lower limit of 1024 entries can exceed that share when
    // the budget is small.
    const size_t chunk = std::clamp<size_t>(budget_ / (4 * 8 * std::max<size_t>(inputs.size(), 1)), 1024, kChunkEntries);
    for (const auto& in : inputs) {
        readers.emplace_back(in, chunk);
        if (!readers.back().ok()) {
            error_ = "cannot read the sort file " + in;
            return false;
        }
    }
    // Open, the runs are removed now: their space is given back as each is closed, on the
    // thread that merges them, not all at once at the end.
    std::error_code ec;
    for (const auto& in : inputs) std::filesystem::remove(in, ec);
    // Smallest term first; of equal terms the earlier run first, so a term's postings stay
    // in record order.
    auto later = [&](size_t a, size_t b) {
        const RunReader& x = readers[a];
        const RunReader& y = readers[b];
        if (x.index() != y.index()) return x.index() > y.index();
        const int c = compare_terms(orders_[x.index()], x.term(), y.term());
        return c != 0 ? c > 0 : a > b;
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
    for (size_t i = 0; i < readers.size(); ++i)
        if (readers[i].next()) heap.push(i);
    while (!heap.empty()) {
        // The reader leaves the heap before it advances, because its current term is its sort key
        // and mustn't change while it is queued.
        const size_t i = heap.top();
        heap.pop();
        if (!readers[i].copy_to(sink)) break;
        if (readers[i].next()) heap.push(i);
    }
    // The loop above takes a damaged run for one that has ended, so each reader is checked here.
    for (size_t i = 0; i < readers.size(); ++i)
        if (!readers[i].ok()) {
            error_ = "cannot read the sort file " + inputs[i];
            return false;
        }
    return heap.empty();
}

// 600 runs become groups of 256, 256 and 88, hence 3 runs, which the last merge takes at once.
// Grouping neighbours and keeping the outputs in sequence preserves the age order that merge()
// relies on.
bool PostingCollector::merge_passes(const PostingSink& sink) {
    // Merge passes of consecutive runs until one pass can take every run.
    while (runs_.size() > kFanIn) {
        std::vector<std::string> next;
        for (size_t start = 0; start < runs_.size(); start += kFanIn) {
            const std::vector<std::string> group(runs_.begin() + static_cast<long>(start),
                                                 runs_.begin() + static_cast<long>(std::min(runs_.size(), start + kFanIn)));
            const std::string out_name = new_run_name();
            RunWriter w(out_name);
            if (!w.ok() || !merge(group, [&](const TermPostings& g) { return w.write(g); }) || !w.close()) {
                // merge() may already have named a run it couldn't read; that message is kept.
                if (error_.empty()) error_ = "cannot write the sort file " + out_name + " (is the disk full?)";
                return false;
            }
            next.push_back(out_name);  // the group's runs are removed by merge()
        }
        runs_ = std::move(next);
    }
    return merge(runs_, sink);
}

// If nothing was spilled, the sink is fed straight from memory. Otherwise what remains becomes the
// last run, which is right for the order as it holds the latest records.
bool PostingCollector::finish(const PostingSink& sink) {
    if (runs_.empty()) return emit(sink);
    if (!entries_.empty() && !spill()) return false;
    return merge_passes(sink);
}

namespace {

// A part's groups, a batch at a time, from the thread that merges the part's runs to the
// thread that merges the parts.
struct GroupBatch {
    struct Group {
        uint16_t index;
        uint8_t term_length;
        size_t term_at, first, count;  // in terms and entries (postings)
    };
    std::string terms;
    std::vector<unsigned char> entries;
    std::vector<Group> groups;
    TermPostings get(size_t k) const {
        const Group& g = groups[k];
        return {g.index, std::string_view(terms).substr(g.term_at, g.term_length), entries.data() + 8 * g.first, g.count};
    }
};

constexpr size_t kBatchEntries = 1 << 16;  // postings per batch (512 KB)
constexpr size_t kBatchesAhead = 2;        // batches a part may have ready

// One bounded queue per part, with one lock and one condition variable for all. Waiters wait for
// different things, so each change wakes all of them. The bound keeps a fast part from piling up
// batches in memory.
class PartStreams {
public:
    explicit PartStreams(size_t parts) : queues_(parts), ended_(parts, false) {}
    // Producer side: false when the consumer has stopped.
    bool put(size_t part, GroupBatch&& b) {
        std::unique_lock<std::mutex> hold(m_);
        cv_.wait(hold, [&] { return stop_ || queues_[part].size() < kBatchesAhead; });
        if (stop_) return false;
        queues_[part].push_back(std::move(b));
        cv_.notify_all();
        return true;
    }
    void end(size_t part) {
        const std::lock_guard<std::mutex> hold(m_);
        ended_[part] = true;
        cv_.notify_all();
    }
    // Consumer side: the part's next batch; false when the part has ended.
    bool take(size_t part, GroupBatch& out) {
        std::unique_lock<std::mutex> hold(m_);
        // Batches still queued are handed out before the end is reported, even if the part has
        // ended.
        cv_.wait(hold, [&] { return !queues_[part].empty() || ended_[part]; });
        if (queues_[part].empty()) return false;
        out = std::move(queues_[part].front());
        queues_[part].pop_front();
        cv_.notify_all();
        return true;
    }
    void stop() {
        const std::lock_guard<std::mutex> hold(m_);
        stop_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::deque<GroupBatch>> queues_;
    std::vector<bool> ended_;
    bool stop_ = false;
};

}  // namespace

// Needs at least one part, and takes the term orders of the first as those of all.
bool PostingCollector::finish_all(const std::vector<PostingCollector*>& parts, const PostingSink& sink, std::string* error) {
    auto failed = [&](const PostingCollector& c) {
        if (error) *error = c.error_.empty() ? "sorting the postings failed" : c.error_;
        return false;
    };
    if (parts.size() == 1) return parts[0]->finish(sink) || failed(*parts[0]);
    // No term is in two parts: each part's groups come in order from a thread of its own
    // (sorting the part in memory or merging its runs), and the parts' groups are merged
    // here by term.
    PartStreams streams(parts.size());
    // Bytes rather than vector<bool>, whose packed bits the threads couldn't write separately
    // without a lock.
    std::vector<char> part_ok(parts.size(), 0);
    std::vector<std::thread> producers;
    for (size_t k = 0; k < parts.size(); ++k)
        producers.emplace_back([&, k] {
            GroupBatch batch;
            // Empty batches are never sent, so the consumer can read group 0 of any batch it
            // takes. The batch is made anew after the move, ready for more groups.
            auto send = [&] {
                if (batch.groups.empty()) return true;
                const bool sent = streams.put(k, std::move(batch));
                batch = GroupBatch{};
                return sent;
            };
            const bool ok = parts[k]->finish([&](const TermPostings& g) {
                batch.groups.push_back({g.index, static_cast<uint8_t>(g.term.size()), batch.terms.size(),
                                        batch.entries.size() / 8, g.count});
                batch.terms.append(g.term);
                batch.entries.insert(batch.entries.end(), g.entries, g.entries + 8 * g.count);
                // A stretch is never divided, so a batch can exceed kBatchEntries. The send()
                // after finish() passes on the last, partly filled batch.
                return batch.entries.size() / 8 < kBatchEntries || send();
            }) && send();
            part_ok[k] = ok;
            // Must run after a failure too, or the consumer would wait forever for this part.
            streams.end(k);
        });
    const std::vector<TermOrder>& orders = parts[0]->orders_;
    std::vector<GroupBatch> head(parts.size());
    std::vector<size_t> at(parts.size(), 0);
    std::vector<char> live(parts.size(), 0);
    for (size_t k = 0; k < parts.size(); ++k) live[k] = streams.take(k, head[k]);
    bool sunk = true;
    // Picks the smallest current term by a linear scan over the live parts. Each needs a batch at
    // hand before the choice is sound, hence the first take() from each above.
    for (;;) {
        size_t best = parts.size();
        for (size_t k = 0; k < parts.size(); ++k) {
            if (!live[k]) continue;
            if (best == parts.size()) {
                best = k;
                continue;
            }
            const TermPostings x = head[k].get(at[k]);
            const TermPostings y = head[best].get(at[best]);
            if (x.index != y.index ? x.index < y.index : compare_terms(orders[x.index], x.term, y.term) < 0) best = k;
        }
        if (best == parts.size()) break;
        if (!sink(head[best].get(at[best]))) {
            sunk = false;
            break;
        }
        // The used-up batch is replaced at once, which may block until the part has produced more
        // or ended.
        if (++at[best] == head[best].groups.size()) {
            at[best] = 0;
            live[best] = streams.take(best, head[best]);
        }
    }
    // Must come before the joins: after an early stop, a producer may be waiting in put() for room
    // that nobody will make.
    streams.stop();
    for (auto& t : producers) t.join();
    // If the sink stopped, producers report failure merely because put() refused them, so no part
    // is blamed and *error is left alone. Reading part_ok needs no lock once the threads are
    // joined.
    for (size_t k = 0; k < parts.size(); ++k)
        if (!part_ok[k] && sunk) return failed(*parts[k]);
    return sunk;
}

}  // namespace dkbuild::detail

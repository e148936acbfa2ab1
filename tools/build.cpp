// The database builder: records -> record file, postings, level-2 term entries, level-3
// directories, configuration file, database help file and year table.
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "background_writer.h"
#include "dkbuild.h"
#include "formats/config.h"
#include "formats/entries.h"
#include "formats/record.h"
#include "formats/skipfile.h"
#include "formats/utf8text.h"
#include "formats/yeartable.h"
#include "internal.h"
#include "sorter.h"
#include "words/words.h"

namespace dkbuild {
namespace {

using namespace detail;

// 268435456 bytes, used when the definition sets no memory budget; run() divides it among the
// posting collectors.
constexpr size_t kDefaultBudget = 256u << 20;
// An index with the full 2169 blocks has 2170 directory entries, because close_index adds one for
// the last term.
constexpr int kMaxBlocks = 2169;
// Smallest block size that close_index picks by itself. It serves up to 128 x 2169 = 277632 terms;
// above that the blocks grow.
constexpr int kAutoBlockSize = 128;
constexpr int kMaxBlockSize = 1022;      // 2 x block size <= 2045 entries
constexpr int kFieldGap = 10;            // unused word positions between fields (> the largest ADJ distance 9)
constexpr uint64_t kMaxRecordEnd = 0xFFFF0000u;  // record addresses never have all-ones high 16 bits
constexpr uint64_t kMaxPostingBytes = 0x7FFFFFFFu;  // posting offsets are signed 32-bit in search sets
constexpr size_t kMaxNumberLength = 20;  // 3 leading blanks + 20 characters = 23
// Counts years from the earliest to the latest in the whole database, including years in between
// that no record has.
constexpr int kMaxYears = 492;
// The year table's header stores the record count as a signed 16-bit number.
constexpr long kMaxYearRecords = 32767;

// Whole-value text: control bytes and paragraph marks become blanks, blank runs collapse.
std::string whole_value(std::string_view v) { return squeeze_blanks(v, 0xFF); }

constexpr size_t kMaxRecordBytes = 65535;
constexpr size_t kMaxParts = 8;  // parts of the postings filed side by side
// A batch of records closes once its values pass this many bytes: the synthetic corpus's
// batches of 512 records hold about 280 KB, so only batches of long records close early.
constexpr size_t kBatchBytes = 512 << 10;

// Cuts the longest of the fields until `excess` bytes are gone: the longest field down to
// the next longest, then both, and so on. Returns what was cut, for the warning.
std::string cut_to_fit(std::vector<std::pair<int, std::string>>& fields, size_t excess, const std::vector<FieldDef>& defs) {
    // The original lengths are kept in field order for the message, while the sorted copy is used
    // to find the level.
    std::vector<size_t> old_len;
    for (const auto& f : fields) old_len.push_back(f.second.size());
    // The level L to which every longer field is cut: the highest with enough bytes above it.
    std::vector<size_t> sorted = old_len;
    std::sort(sorted.rbegin(), sorted.rend());
    size_t above = 0, level = 0;
    // Example: lengths 100, 60 and 30 with 50 bytes to lose. Cutting the longest to 60 frees 40,
    // too few; cutting two to 30 would free 100, so the level is (160 - 50) / 2 = 55 and the
    // result 55, 55, 30. The division rounds down, so a byte or so more than asked may go, but not
    // fewer.
    for (size_t k = 0; k < sorted.size(); ++k) {
        above += sorted[k];
        const size_t next = k + 1 < sorted.size() ? sorted[k + 1] : 0;
        if (above - (k + 1) * next >= excess) {
            level = (above - excess) / (k + 1);
            break;
        }
    }
    for (auto& f : fields)
        if (f.second.size() > level) f.second.resize(level);
    std::string what;
    for (size_t k = 0; k < fields.size(); ++k)
        if (fields[k].second.size() != old_len[k])
            what += (what.empty() ? "" : ", ") + std::string("field \"") + defs[static_cast<size_t>(fields[k].first)].name +
                    "\" cut from " + std::to_string(old_len[k]) + " to " + std::to_string(fields[k].second.size()) + " bytes";
    return what;
}

using Word = dk::words::Word;

// The stop words of an index, looked up for every word: those of up to seven bytes as one
// number each (their bytes and length), the longer ones as text; both sorted.
class StopWords {
public:
    explicit StopWords(const std::vector<std::string>& words) {
        for (const std::string& w : words) {
            if (w.size() <= kPackedBytes) packed_.push_back(pack(w));
            else long_.push_back(w);
        }
        std::sort(packed_.begin(), packed_.end());
        std::sort(long_.begin(), long_.end());
    }
    bool has(std::string_view w) const {
        if (w.size() <= kPackedBytes) return !packed_.empty() && std::binary_search(packed_.begin(), packed_.end(), pack(w));
        return !long_.empty() && std::binary_search(long_.begin(), long_.end(), w);
    }

private:
    static constexpr size_t kPackedBytes = 7;
    static uint64_t pack(std::string_view w) {
        uint64_t v = w.size();
        for (const char c : w) v = (v << 8) | static_cast<unsigned char>(c);
        return v;
    }
    std::vector<uint64_t> packed_;
    std::vector<std::string> long_;
};

// Held in memory until all records are read, because the width of a year-table row depends on the
// earliest and latest year of all of them.
struct YearRecord {
    uint32_t addr;
    uint16_t pos, len;
    std::vector<std::pair<int, int>> ranges;
};

// One term occurrence of a prepared record; its text is in Prepared::text.
struct Token {
    // Covers index number and term. Its top bits choose the collector that files the token, and
    // the rest of the grouping relies on it too.
    uint64_t hash;
    // An offset rather than a pointer, because the text buffer may move as it grows and when the
    // Prepared is moved.
    uint32_t offset;
    uint16_t index, pos;
    uint8_t length;
};

// A record made ready to write: its bytes, its terms, its years; or the limit it breaks.
struct Prepared {
    std::string origin;
    std::string error;    // "" when the record can be written
    std::string warning;  // fields cut to fit
    std::string bytes;
    std::vector<Token> tokens;
    std::string text;  // the tokens' terms, then PostingCollector::kKeyBytes zero bytes
    std::array<uint32_t, kMaxParts + 1> part_start{};  // the tokens of part k: [part_start[k], part_start[k + 1])
    // Word position at which the year-table field starts in this record.
    uint16_t year_pos = 0;
    std::vector<std::pair<int, int>> years;
    uint32_t addr = 0;  // where it was written
    uint16_t len = 0;
    void add_token(uint16_t index, std::string_view term, uint32_t pos);
};

// What preparing records found per index, added up by the writing thread.
struct IndexTally {
    // Each batch fills a tally of its own and the writing thread adds them up, so workers share no
    // counters.
    long long skipped = 0;  // values that gave no number or year
    size_t max_len = 0;     // longest canonical number
};

// Turns records into their bytes and terms; reads only the definition, so that several
// threads can prepare records at once.
class RecordPreparer {
public:
    // part_bits: the postings are filed in 2^part_bits parts by the top bits of a term's hash.
    RecordPreparer(const DbDefinition& def, const std::vector<IndexDef>& indexes,
                   const std::vector<StopWords>& stop, unsigned part_bits)
        : def_(def), indexes_(indexes), stop_(stop), part_bits_(part_bits) {}
    // False (with out.error) when the record breaks a limit. number counts records from 1.
    bool prepare(Record& rec, long long number, Prepared& out, std::vector<IndexTally>& tally) const;

private:
    bool refuse(Prepared& out, const std::string& msg) const;
    void group_tokens(Prepared& out) const;
    void add_text_term(Prepared& out, uint16_t ix, std::string_view upper_text, uint32_t pos) const;
    void index_words(Prepared& out, uint16_t ix, const std::vector<Word>& words, const std::string& value,
                     std::string& scratch) const;
    bool index_values(Prepared& out, std::vector<IndexTally>& tally, uint16_t ix, const std::vector<Word>& words,
                      const std::string& value, uint32_t field_pos) const;

    const DbDefinition& def_;
    const std::vector<IndexDef>& indexes_;
    const std::vector<StopWords>& stop_;
    unsigned part_bits_;
};

struct IndexState {
    TermOrder order = TermOrder::Bytes;
    bool numeric = false;    // terms are canonical numbers, right-aligned when written
    size_t max_len = 0;      // longest canonical number
    long long skipped = 0;   // values that gave no number or year
    // Written results.
    uint32_t main = 0, lv2 = 0, lv3 = 0;
    long terms = 0;
    int top = 0, end = 0, blocks = 0;
    long long postings = 0;
    std::string first_term, last_term;
    bool left_out = false;  // not written: the year table's index when the table is not made
};

class Builder {
public:
    Builder(const DbDefinition& def, std::string dir) : def_(def), dir_(std::move(dir)) {}
    BuildResult run(const std::function<bool(Record&)>& next);

private:
    bool fail(const std::string& msg) {
        if (result_.error.empty()) result_.error = msg;
        return false;
    }
    std::string path(const std::string& name) const { return (std::filesystem::path(dir_) / name).string(); }
    bool open_outputs();
    void note_progress(const std::string& what, bool force = false);
    // lengths_counted: the record's field lengths are already in field_max_.
    bool commit(Prepared& p, bool lengths_counted = false);
    void add_tally(const std::vector<IndexTally>& tally);
    bool read_records_here(const std::function<bool(Record&)>& next);
    bool read_records_threaded(const std::function<bool(Record&)>& next, unsigned workers);
    bool write_indexes();
    bool consume(const TermPostings& group);
    bool close_term();
    bool close_index(size_t ix);
    bool open_index(size_t ix);
    bool write_year_table();
    void leave_out_year_table_of_single_years();
    bool write_help();
    bool write_config();
    bool write_skips_and_checks();
    std::string final_term(size_t ix, std::string_view t) const;

    const DbDefinition& def_;
    std::string dir_;
    DbFileNames names_;
    BuildResult result_;
    std::vector<IndexDef> indexes_;  // the definition's, plus the year-table index when missing
    std::vector<IndexState> state_;
    std::vector<StopWords> stop_;
    std::unique_ptr<RecordPreparer> preparer_;
    std::vector<long> field_max_;
    dk::fmt::RecordLayout layout_;  // the last record written, decoded (storage kept)
    std::vector<std::unique_ptr<PostingCollector>> postings_;  // one per part of the hash range
    FilePtr rec_, pst_, lv2_, lv3_;
    std::unique_ptr<BackgroundWriter> pst_out_;  // the posting file while the postings are written
    std::unique_ptr<BackgroundWriter> rec_out_;  // the record file while records are read on several threads
    uint64_t rec_size_ = 0, pst_size_ = 0, lv2_size_ = 0, lv3_size_ = 0;
    std::vector<YearRecord> years_;
    bool make_year_table_ = true;  // false: the year field holds no span of years
    std::vector<std::string> created_;
    std::vector<std::string> made_dirs_;  // directories the build created, outermost first
    std::chrono::steady_clock::time_point last_progress_{};
    // Merge state.
    long cur_index_ = -1;
    std::string cur_term_;
    bool have_term_ = false;
    uint32_t cur_count_ = 0, cur_addr_ = 0;
};

// Reports at most twice a second unless forced, and does nothing when the definition has no
// callback.
void Builder::note_progress(const std::string& what, bool force) {
    if (!def_.progress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_progress_ < std::chrono::milliseconds(500)) return;
    last_progress_ = now;
    def_.progress(what);
}

bool Builder::open_outputs() {
    std::error_code ec;
    for (auto p = std::filesystem::absolute(dir_, ec); !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path())
        made_dirs_.insert(made_dirs_.begin(), p.string());
    std::filesystem::create_directories(dir_, ec);
    if (!std::filesystem::is_directory(dir_)) return fail("cannot create the output directory " + dir_);
    // A skip file of the posting file about to be replaced would describe other postings.
    std::filesystem::remove(host_path(dir_, "\\" + dk::fmt::SkipFileName(names_.postings)), ec);
    std::filesystem::remove(host_path(dir_, "\\" + dk::fmt::CheckFileName(names_.postings)), ec);
    auto open = [&](FilePtr& f, const std::string& name, const char* mode) {
        f = open_file(path(name), mode);
        if (!f) return fail("cannot create " + path(name));
        created_.push_back(path(name));
        std::setvbuf(f.get(), nullptr, _IOFBF, 1 << 20);
        return true;
    };
    return open(rec_, names_.records, "wb") && open(pst_, names_.postings, "wb") &&
           open(lv2_, names_.level2, "w+b") && open(lv3_, names_.level3, "wb");
}

void Prepared::add_token(uint16_t index, std::string_view term, uint32_t pos) {
    if (term.empty()) return;
    tokens.push_back({PostingCollector::hash(index, term), static_cast<uint32_t>(text.size()), index,
                      static_cast<uint16_t>(pos), static_cast<uint8_t>(std::min<size_t>(term.size(), 255))});
    text.append(term);
}

// Puts the message into the record instead of the build result, because workers run this; commit()
// reports it when the record's turn comes.
bool RecordPreparer::refuse(Prepared& out, const std::string& msg) const {
    if (out.error.empty()) out.error = msg;
    return false;
}

// A text term: upper case, cut to 23 characters; terms of other types than '3' carry three
// leading blanks because some screens show them from their third or fourth character.
void RecordPreparer::add_text_term(Prepared& out, uint16_t ix, std::string_view upper_text, uint32_t pos) const {
    const bool pad = indexes_[ix].type != '3';
    const size_t room = pad ? dk::words::kTermBytes - 3 : dk::words::kTermBytes;
    std::string_view t = dk::words::CutTerm(def_.word_rule, upper_text, room);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) return;
    if (!pad) return out.add_token(ix, t, pos);
    char buf[24] = {' ', ' ', ' '};
    std::memcpy(buf + 3, t.data(), t.size());
    out.add_token(ix, std::string_view(buf, t.size() + 3), pos);
}

void RecordPreparer::index_words(Prepared& out, uint16_t ix, const std::vector<Word>& words, const std::string& value,
                                 std::string& scratch) const {
    const auto& stops = stop_[ix];
    for (const Word& w : words) {
        dk::words::FoldTermInto(def_.word_rule, std::string_view(value).substr(w.offset, w.length), scratch);
        if (stops.has(scratch)) continue;
        add_text_term(out, ix, scratch, w.position);
    }
}

bool RecordPreparer::index_values(Prepared& out, std::vector<IndexTally>& tally, uint16_t ix, const std::vector<Word>& words,
                                  const std::string& value, uint32_t field_pos) const {
    const IndexDef& d = indexes_[ix];
    IndexTally& st = tally[ix];
    size_t start = 0;
    while (start <= value.size()) {
        size_t stop = d.split.empty() ? std::string::npos : value.find_first_of(d.split, start);
        if (stop == std::string::npos) stop = value.size();
        const std::string_view part = std::string_view(value).substr(start, stop - start);
        // Word position of the value: that of its first word.
        uint32_t pos = field_pos;
        for (const Word& w : words)
            if (w.offset >= start) {
                pos = w.position;
                break;
            }
        if (d.mode == TermMode::Whole) {
            add_text_term(out, ix, dk::words::FoldTerm(def_.word_rule, whole_value(part)), pos);
        } else if (d.mode == TermMode::Number) {
            const std::string trimmed = trim(part);
            if (!trimmed.empty()) {
                const auto num = canonical_number(trimmed);
                if (!num) {
                    ++st.skipped;
                } else {
                    if (num->size() > kMaxNumberLength)
                        return refuse(out, out.origin + ": the number " + *num + " for index \"" + d.name + "\" has " +
                                               std::to_string(num->size()) + " characters; the limit is " +
                                               std::to_string(kMaxNumberLength));
                    st.max_len = std::max(st.max_len, num->size());
                    out.add_token(ix, *num, pos);
                }
            }
        } else {  // Years
            const auto ranges = find_years(part);
            if (ranges.empty() && !trim(part).empty()) ++st.skipped;
            for (const auto& [lo, hi] : ranges) {
                if (hi - lo >= 10000)
                    return refuse(out, out.origin + ": the year range " + std::to_string(lo) + "-" + std::to_string(hi) + " is too long");
                for (int y = lo; y <= hi; ++y) {
                    const std::string t = std::to_string(y);
                    st.max_len = std::max(st.max_len, t.size());
                    out.add_token(ix, t, pos);
                }
            }
        }
        if (stop >= value.size()) break;
        start = stop + 1;
    }
    return true;
}

// Puts the occurrences of one term next to each other, each term's in their order, so that
// the writing thread looks a term up once per record: a sort of the tokens' hashes with
// their low bits replaced by the token's number, which keeps the arrival order of one
// hash (terms whose hashes differ only in those bits may interleave, which only costs the
// writer another look-up).
// The text of the terms is then laid out in the same order and each part's stretch of tokens
// noted, so that the thread that files a part reads only its own tokens and their text.
void RecordPreparer::group_tokens(Prepared& out) const {
    constexpr unsigned kNumberBits = 16;
    constexpr uint64_t kNumberMask = (uint64_t{1} << kNumberBits) - 1;
    auto& t = out.tokens;
    thread_local std::vector<Token> sorted;
    if (t.size() > kNumberMask + 1) {
        sorted = t;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Token& a, const Token& b) { return a.hash < b.hash; });
    } else {
        thread_local std::vector<uint64_t> keys;
        keys.resize(t.size());
        for (size_t k = 0; k < t.size(); ++k) keys[k] = (t[k].hash & ~kNumberMask) | k;
        std::sort(keys.begin(), keys.end());
        sorted.resize(t.size());
        for (size_t k = 0; k < t.size(); ++k) sorted[k] = t[keys[k] & kNumberMask];
    }
    thread_local std::string text;
    text.clear();
    for (Token& k : sorted) {
        const auto at = static_cast<uint32_t>(text.size());
        text.append(out.text, k.offset, k.length);
        k.offset = at;
    }
    text.append(PostingCollector::kKeyBytes, '\0');  // make_key reads whole words
    out.text.assign(text);
    std::copy(sorted.begin(), sorted.end(), t.begin());
    const size_t parts = size_t{1} << part_bits_;
    size_t k = 0;
    for (size_t part = 0; part < parts; ++part) {
        out.part_start[part] = static_cast<uint32_t>(k);
        while (k < t.size() && (part_bits_ == 0 || (t[k].hash >> (64 - part_bits_)) == part)) ++k;
    }
    out.part_start[parts] = static_cast<uint32_t>(t.size());
}

bool RecordPreparer::prepare(Record& rec, long long number, Prepared& out, std::vector<IndexTally>& tally) const {
    out.origin = rec.origin.empty() ? "record " + std::to_string(number) : std::move(rec.origin);
    const int nf = static_cast<int>(def_.fields.size());
    // Ascending field numbers, repeated fields joined, no empty fields.
    std::stable_sort(rec.fields.begin(), rec.fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<int, std::string>> fields;
    fields.reserve(rec.fields.size());
    for (auto& [num, value] : rec.fields) {
        if (num < 0 || num >= nf)
            return refuse(out, out.origin + ": field number " + std::to_string(num) + " does not exist (the database has " +
                                   std::to_string(nf) + " fields)");
        for (char& c : value)
            if (c != 0 && static_cast<unsigned char>(c) < 0x20) c = ' ';
        if (value.empty()) continue;
        if (!fields.empty() && fields.back().first == num) fields.back().second += "; " + value;
        else fields.emplace_back(num, std::move(value));
    }
    // The record bytes.
    size_t total = 2 + 4 * fields.size();
    for (const auto& [num, value] : fields) total += value.size();
    if (total > kMaxRecordBytes) {
        if (!def_.cut_long_fields || 2 + 4 * fields.size() > kMaxRecordBytes)
            return refuse(out, out.origin + ": the record takes " + std::to_string(total) + " bytes; a record holds at most " +
                                   std::to_string(kMaxRecordBytes) +
                                   (def_.cut_long_fields ? "" : " (--cut-long-fields cuts its longest fields to fit)"));
        out.warning = out.origin + ": the record took " + std::to_string(total) + " bytes; " +
                      cut_to_fit(fields, total - kMaxRecordBytes, def_.fields) + " to fit " + std::to_string(kMaxRecordBytes);
    }
    std::string& bytes = out.bytes;
    bytes.reserve(total);
    out.tokens.reserve(total / 5);
    out.text.reserve(total + PostingCollector::kKeyBytes);
    dk::fmt::AppendRecord(bytes, fields);  // fits: numbers below 512, total checked above

    // Word positions over the whole record, with a gap between fields so that words of
    // different fields are never within an adjacency distance.
    uint32_t pos = 1;
    thread_local std::vector<Word> words;  // kept between records: no allocation per field
    thread_local std::string scratch;
    for (const auto& [num, value] : fields) {
        words.clear();
        pos = dk::words::SplitWords(def_.word_rule, value, pos, words);
        if (pos > 65535) return refuse(out, out.origin + ": the record has more word positions than 65535");
        const uint32_t field_pos = words.empty() ? pos : words.front().position;
        for (size_t ix = 0; ix < indexes_.size(); ++ix) {
            const IndexDef& d = indexes_[ix];
            if (std::find(d.fields.begin(), d.fields.end(), num) == d.fields.end()) continue;
            const auto x = static_cast<uint16_t>(ix);
            if (d.mode == TermMode::Words) index_words(out, x, words, value, scratch);
            else if (!index_values(out, tally, x, words, value, field_pos)) return false;
        }
        if (def_.year_table && def_.year_table->field == num) {
            auto ranges = find_years(value);
            if (!ranges.empty()) {
                out.year_pos = static_cast<uint16_t>(field_pos);
                out.years = std::move(ranges);
            }
        }
        if (!words.empty()) pos += kFieldGap;
    }
    group_tokens(out);
    return true;
}

// The longest value of each field so far, with the fields of a record's bytes.
void count_field_lengths(const std::string& bytes, std::vector<long>& field_max, dk::fmt::RecordLayout& layout) {
    dk::fmt::DecodeRecord(as_bytes(bytes), field_max.size(), layout);
    for (const dk::fmt::RecordField& f : layout.fields) field_max[f.number] = std::max<long>(field_max[f.number], f.length);
}

bool Builder::commit(Prepared& p, bool lengths_counted) {
    if (!p.error.empty()) return fail(p.error);
    if (!p.warning.empty()) result_.warnings.push_back(std::move(p.warning));
    const std::string& bytes = p.bytes;
    if (rec_size_ + bytes.size() > kMaxRecordEnd)
        return fail(p.origin + ": the record file would pass " + std::to_string(kMaxRecordEnd) + " bytes, the limit of record addresses");
    const auto addr = static_cast<uint32_t>(rec_size_);
    const auto len = static_cast<uint16_t>(bytes.size());
    if (rec_out_ ? !rec_out_->write(bytes.data(), bytes.size()) : std::fwrite(bytes.data(), 1, bytes.size(), rec_.get()) != bytes.size())
        return fail("cannot write " + path(names_.records) + " (is the disk full?)");
    rec_size_ += bytes.size();
    if (!lengths_counted) count_field_lengths(bytes, field_max_, layout_);
    p.addr = addr;
    p.len = len;
    if (!p.years.empty()) {
        if (static_cast<long>(years_.size()) >= kMaxYearRecords)
            return fail(p.origin + ": more than " + std::to_string(kMaxYearRecords) +
                        " records hold years; the year table holds at most " + std::to_string(kMaxYearRecords));
        years_.push_back({addr, p.year_pos, len, std::move(p.years)});
    }
    ++result_.records;
    if ((result_.records & 1023) == 0) note_progress("records read: " + std::to_string(result_.records));
    return true;
}

// Files the postings of a written record whose terms fall in part `part` of the hash range
// (its stretch of tokens, group_tokens). The terms of a record are grouped, so a term is
// looked up once per record.
void file_tokens(PostingCollector& c, const Prepared& p, size_t part) {
    const Token* prev = nullptr;
    char prev_key[PostingCollector::kKeyBytes];
    uint32_t id = 0;
    const size_t end = p.part_start[part + 1];
    for (size_t k = p.part_start[part]; k < end; ++k) {
        const Token& t = p.tokens[k];
        char key[PostingCollector::kKeyBytes];
        PostingCollector::make_key(p.text.data() + t.offset, t.length, key);
        if (!prev || prev->hash != t.hash || prev->index != t.index || std::memcmp(key, prev_key, sizeof key) != 0) {
            for (size_t ahead = k + 1; ahead < end && ahead < k + 4; ++ahead)
                if (p.tokens[ahead].hash != t.hash) {
                    c.prefetch(p.tokens[ahead].hash);
                    break;
                }
            id = c.term_id(t.index, key, t.hash);
        }
        c.add(id, p.addr, t.pos, p.len);
        prev = &t;
        std::memcpy(prev_key, key, sizeof key);
    }
}

// Called by the writing thread. The longest number must be final before write_indexes begins,
// since final_term pads to it.
void Builder::add_tally(const std::vector<IndexTally>& tally) {
    for (size_t ix = 0; ix < tally.size(); ++ix) {
        state_[ix].skipped += tally[ix].skipped;
        state_[ix].max_len = std::max(state_[ix].max_len, tally[ix].max_len);
    }
}

bool Builder::read_records_here(const std::function<bool(Record&)>& next) {
    std::vector<IndexTally> tally(indexes_.size());
    bool ok = true;
    try {
        Record rec;
        while (ok && next(rec)) {
            Prepared p;
            preparer_->prepare(rec, result_.records + 1, p, tally);
            ok = commit(p);
            if (ok) file_tokens(*postings_[0], p, 0);
            if (ok && !postings_[0]->end_record()) ok = fail(postings_[0]->error());
            rec = Record{};
        }
    } catch (const InputError& e) {
        ok = fail(e.what());
    }
    add_tally(tally);
    return ok;
}

// The bytes a record's values and origin hold, which its prepared form is about in
// proportion to.
size_t record_bytes(const Record& rec) {
    size_t n = rec.origin.size();
    for (const auto& [field, value] : rec.fields) n += value.size();
    return n;
}

// Reading, preparing and writing side by side: one thread reads the input into batches
// of records, the workers prepare batches (record bytes, terms), and this thread writes
// them in input order, so the database is the same whatever the number of threads. At most
// a few batches per worker are under way at a time, and a batch closes at kBatch records or
// once its values pass a byte size, so that what is in memory is bounded whatever the size
// of the records.
bool Builder::read_records_threaded(const std::function<bool(Record&)>& next, unsigned workers) {
    constexpr size_t kBatch = 512;
    const size_t batch_bytes = def_.batch_bytes ? def_.batch_bytes : kBatchBytes;
    // The record file is written on a thread of its own, so that the writing thread, which
    // every record passes through, keeps up.
    rec_out_ = std::make_unique<BackgroundWriter>(rec_.get());
    struct Batch {
        long long first = 1;  // the number of its first record, counted from 1
        std::vector<Record> in;
        std::vector<Prepared> out;
        std::vector<IndexTally> tally;
        std::vector<long> field_max;  // the longest value of each field in the batch
    };
    std::mutex m;
    // One condition per kind of waiter, so that an event wakes only the threads it concerns.
    std::condition_variable reader_cv, worker_cv, writer_cv, filer_cv;
    auto wake_all = [&] {
        reader_cv.notify_all();
        worker_cv.notify_all();
        writer_cv.notify_all();
        filer_cv.notify_all();
    };
    std::deque<std::pair<long long, Batch>> todo;
    std::map<long long, Batch> done;
    long long read = 0, taken = 0;  // batches read, batches written
    long long records_read = 0;
    bool input_over = false, stop = false;
    std::string input_error;
    std::exception_ptr input_failure;
    const long long window = workers + 3;

    std::thread reader([&] {
        try {
            for (;;) {
                Batch b;
                b.first = records_read + 1;
                Record rec;
                size_t bytes = 0;
                bool last = false;
                while (b.in.size() < kBatch && bytes < batch_bytes) {
                    if (!next(rec)) {
                        last = true;
                        break;
                    }
                    bytes += record_bytes(rec);
                    b.in.push_back(std::move(rec));
                    rec = Record{};
                }
                records_read += static_cast<long long>(b.in.size());
                std::unique_lock<std::mutex> hold(m);
                reader_cv.wait(hold, [&] { return stop || read - taken < window; });
                if (stop) break;
                if (!b.in.empty()) todo.emplace_back(read++, std::move(b));
                if (last) break;
                worker_cv.notify_one();
            }
        } catch (const InputError& e) {
            const std::lock_guard<std::mutex> hold(m);
            input_error = e.what();
        } catch (...) {
            const std::lock_guard<std::mutex> hold(m);
            input_failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> hold(m);
        input_over = true;
        worker_cv.notify_all();
        writer_cv.notify_all();
    });
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (;;) {
                std::pair<long long, Batch> job;
                {
                    std::unique_lock<std::mutex> hold(m);
                    worker_cv.wait(hold, [&] { return stop || !todo.empty() || input_over; });
                    if (stop || todo.empty()) return;
                    job = std::move(todo.front());
                    todo.pop_front();
                }
                Batch& b = job.second;
                b.tally.assign(indexes_.size(), {});
                b.field_max.assign(field_max_.size(), 0);
                b.out.resize(b.in.size());
                thread_local dk::fmt::RecordLayout layout;
                for (size_t k = 0; k < b.in.size(); ++k)
                    if (preparer_->prepare(b.in[k], b.first + static_cast<long long>(k), b.out[k], b.tally))
                        count_field_lengths(b.out[k].bytes, b.field_max, layout);
                b.in.clear();
                const std::lock_guard<std::mutex> hold(m);
                done.emplace(job.first, std::move(b));
                writer_cv.notify_all();
            }
        });
    // The postings go to one collector per part of the hash range, each filled by a thread
    // of its own from the written batches.
    const size_t parts = postings_.size();
    std::vector<std::deque<std::shared_ptr<Batch>>> filing(parts);
    std::vector<std::shared_ptr<Batch>> filed;  // batches a filer is done with
    bool written_all = false;
    std::string filing_error;
    std::vector<std::thread> filers;
    for (size_t part = 0; part < parts; ++part)
        filers.emplace_back([&, part] {
            PostingCollector& c = *postings_[part];
            for (;;) {
                std::shared_ptr<Batch> b;
                {
                    std::unique_lock<std::mutex> hold(m);
                    filer_cv.wait(hold, [&] { return stop || !filing[part].empty() || written_all; });
                    if (stop || filing[part].empty()) return;
                    b = std::move(filing[part].front());
                    filing[part].pop_front();
                    writer_cv.notify_all();
                }
                for (const Prepared& p : b->out) file_tokens(c, p, part);
                {
                    // Freed by the writing thread, which has time to spare.
                    const std::lock_guard<std::mutex> hold(m);
                    filed.push_back(std::move(b));
                }
                if (!c.end_record()) {
                    const std::lock_guard<std::mutex> hold(m);
                    if (filing_error.empty()) filing_error = c.error();
                    stop = true;
                    wake_all();
                    return;
                }
            }
        });
    bool ok = true;
    std::vector<std::shared_ptr<Batch>> to_free;
    for (;;) {
        auto b = std::make_shared<Batch>();
        {
            std::unique_lock<std::mutex> hold(m);
            writer_cv.wait(hold, [&] { return stop || done.count(taken) || (input_over && taken >= read); });
            if (stop || !done.count(taken)) break;
            *b = std::move(done[taken]);
            done.erase(taken);
            ++taken;
            reader_cv.notify_all();
            to_free.swap(filed);
        }
        to_free.clear();
        add_tally(b->tally);
        for (size_t f = 0; f < field_max_.size(); ++f) field_max_[f] = std::max(field_max_[f], b->field_max[f]);
        for (Prepared& p : b->out)
            if (!(ok = commit(p, true))) break;
        if (!ok) break;
        std::unique_lock<std::mutex> hold(m);
        writer_cv.wait(hold, [&] {
            return stop || std::all_of(filing.begin(), filing.end(), [](const auto& q) { return q.size() < 3; });
        });
        if (stop) break;
        for (auto& q : filing) q.push_back(b);
        filer_cv.notify_all();
    }
    {
        std::unique_lock<std::mutex> hold(m);
        written_all = true;
        filer_cv.notify_all();
    }
    for (auto& t : filers) t.join();
    {
        const std::lock_guard<std::mutex> hold(m);
        stop = true;
        wake_all();
    }
    reader.join();
    for (auto& t : pool) t.join();
    const bool written = rec_out_->flush();
    rec_out_.reset();
    if (ok && !written) ok = fail("cannot write " + path(names_.records) + " (is the disk full?)");
    if (ok && !filing_error.empty()) ok = fail(filing_error);
    if (input_failure) std::rethrow_exception(input_failure);
    if (ok && !input_error.empty()) ok = fail(input_error);
    return ok;
}

// Gives a term the form it has in the files. Numbers are right-aligned behind at least three
// blanks: with a longest number of 5 characters, 42 becomes six blanks and 42.
std::string Builder::final_term(size_t ix, std::string_view t) const {
    if (!state_[ix].numeric) return std::string(t);
    const size_t width = 3 + state_[ix].max_len;
    return std::string(width - t.size(), ' ') + std::string(t);
}

// Writes the level-2 entry of the open term, now that its posting count is known. Without an open
// term it does nothing, so callers need not check.
bool Builder::close_term() {
    if (!have_term_) return true;
    have_term_ = false;
    IndexState& st = state_[static_cast<size_t>(cur_index_)];
    const std::string term = final_term(static_cast<size_t>(cur_index_), cur_term_);
    std::string entry;
    dk::fmt::EncodeLevel2(entry, term, cur_count_, cur_addr_);
    if (std::fwrite(entry.data(), 1, entry.size(), lv2_.get()) != entry.size())
        return fail("cannot write " + path(names_.level2) + " (is the disk full?)");
    lv2_size_ += entry.size();
    if (st.terms == 0) st.first_term = term;
    // Ends up as the last term of the index, which closes its directory.
    st.last_term = term;
    ++st.terms;
    return true;
}

// Notes where the index begins in the three files. The previous index must be closed first, or its
// directory would still be missing from the level-3 size.
bool Builder::open_index(size_t ix) {
    IndexState& st = state_[ix];
    st.main = static_cast<uint32_t>(pst_size_);
    st.lv2 = static_cast<uint32_t>(lv2_size_);
    st.lv3 = static_cast<uint32_t>(lv3_size_);
    note_progress("writing index " + indexes_[ix].name, true);
    return true;
}

bool Builder::close_index(size_t ix) {
    IndexState& st = state_[ix];
    const IndexDef& d = indexes_[ix];
    if (st.left_out) return true;
    if (st.terms == 0) {
        st.main = st.lv2 = st.lv3 = 0;
        result_.warnings.push_back("index \"" + d.name + "\" has no terms; the program will not offer it");
        return true;
    }
    int bs = def_.block_size;
    if (bs == 0) {
        const long need = (st.terms + kMaxBlocks - 1) / kMaxBlocks;
        bs = static_cast<int>(std::clamp<long>(need, kAutoBlockSize, kMaxBlockSize + 1L));
    }
    const long blocks = (st.terms + bs - 1) / bs;
    if (bs > kMaxBlockSize || blocks > kMaxBlocks)
        return fail("index \"" + d.name + "\" has " + std::to_string(st.terms) + " terms; an index holds at most " +
                    std::to_string(kMaxBlocks) + " blocks of at most " + std::to_string(bs > kMaxBlockSize ? kMaxBlockSize : bs) +
                    " terms (" + std::to_string(static_cast<long>(kMaxBlocks) * std::min(bs, kMaxBlockSize)) + " terms)");
    st.top = bs;
    st.blocks = static_cast<int>(blocks);
    st.end = static_cast<int>(st.terms - (blocks - 1) * bs);
    // Directory: the first term of every block, then the last term of the index.
    if (std::fflush(lv2_.get()) != 0) return fail("cannot write " + path(names_.level2) + " (is the disk full?)");
    std::string dir;
    for (long k = 0; k < blocks; ++k) {
        const uint64_t at = st.lv2 + static_cast<uint64_t>(k) * bs * dk::fmt::kLevel2EntryBytes;
        uint8_t raw[dk::fmt::kLevel2EntryBytes] = {};
        if (std::fseek(lv2_.get(), static_cast<long>(at), SEEK_SET) != 0 || std::fread(raw, 1, sizeof raw, lv2_.get()) != sizeof raw)
            return fail("cannot read back " + path(names_.level2));
        const auto entry = dk::fmt::DecodeLevel2(raw, 0);
        dk::fmt::EncodeLevel3(dir, dk::fmt::EntryTerm(*entry), static_cast<uint32_t>(at));
    }
    dk::fmt::EncodeLevel3(dir, st.last_term,
                          static_cast<uint32_t>(st.lv2 + static_cast<uint64_t>(st.terms - 1) * dk::fmt::kLevel2EntryBytes));
    if (std::fseek(lv2_.get(), 0, SEEK_END) != 0) return fail("cannot write " + path(names_.level2));
    if (std::fwrite(dir.data(), 1, dir.size(), lv3_.get()) != dir.size())
        return fail("cannot write " + path(names_.level3) + " (is the disk full?)");
    lv3_size_ += dir.size();
    if (st.skipped > 0)
        result_.warnings.push_back("index \"" + d.name + "\": " + std::to_string(st.skipped) +
                                   " values held no " + (d.mode == TermMode::Years ? "year" : "number") + " and were not indexed");
    return true;
}

bool Builder::consume(const TermPostings& group) {
    if (state_[group.index].left_out) return true;
    if (static_cast<long>(group.index) != cur_index_) {
        if (!close_term()) return false;
        if (cur_index_ >= 0 && !close_index(static_cast<size_t>(cur_index_))) return false;
        for (long k = cur_index_ + 1; k < group.index; ++k)
            if (!open_index(static_cast<size_t>(k)) || !close_index(static_cast<size_t>(k))) return false;
        cur_index_ = group.index;
        if (!open_index(group.index)) return false;
    }
    if (!have_term_ || group.term != cur_term_) {
        if (!close_term()) return false;
        cur_term_ = std::string(group.term);
        have_term_ = true;
        cur_count_ = 0;
        cur_addr_ = static_cast<uint32_t>(pst_size_ - state_[group.index].main);
    }
    const uint64_t bytes = 8 * static_cast<uint64_t>(group.count);
    if (pst_size_ + bytes > kMaxPostingBytes)
        return fail("the posting file would pass " + std::to_string(kMaxPostingBytes) + " bytes, the limit of posting offsets");
    if (!pst_out_->write(group.entries, bytes)) return fail("cannot write " + path(names_.postings) + " (is the disk full?)");
    pst_size_ += bytes;
    cur_count_ += static_cast<uint32_t>(group.count);
    state_[group.index].postings += static_cast<long long>(group.count);
    const long long before = result_.postings;
    result_.postings += static_cast<long long>(group.count);
    if ((before >> 20) != (result_.postings >> 20)) note_progress("postings written: " + std::to_string(result_.postings));
    return true;
}

bool Builder::write_indexes() {
    note_progress("sorting postings", true);
    std::vector<PostingCollector*> parts;
    for (const auto& c : postings_) parts.push_back(c.get());
    std::string error;
    pst_out_ = std::make_unique<BackgroundWriter>(pst_.get());
    bool ok = PostingCollector::finish_all(parts, [this](const TermPostings& g) { return consume(g); }, &error) || fail(error);
    const bool written = pst_out_->flush();
    pst_out_.reset();
    if (!written) return fail("cannot write " + path(names_.postings) + " (is the disk full?)");
    ok = ok && close_term() && (cur_index_ < 0 || close_index(static_cast<size_t>(cur_index_)));
    for (long k = cur_index_ + 1; ok && k < static_cast<long>(indexes_.size()); ++k)
        ok = open_index(static_cast<size_t>(k)) && close_index(static_cast<size_t>(k));
    return ok;
}

// A year table answers a range only with the records marked for every year of it, so it
// is made only from a field that holds spans of years; from single years it would find
// nothing for any range, and the numeric index of the years answers ranges instead.
void Builder::leave_out_year_table_of_single_years() {
    if (!def_.year_table) return;
    const bool spans = std::any_of(years_.begin(), years_.end(), [](const YearRecord& yr) {
        return yr.ranges.size() > 1 || (!yr.ranges.empty() && yr.ranges[0].first != yr.ranges[0].second);
    });
    if (spans) return;
    make_year_table_ = false;
    const int field = def_.year_table->field;
    std::string numeric;
    for (size_t ix = 0; ix < indexes_.size(); ++ix) {
        const IndexDef& d = indexes_[ix];
        if (upper(d.name.substr(0, 10)) == "YEAR_TABLE") state_[ix].left_out = true;
        else if (numeric.empty() && d.type == '1' && d.fields == std::vector<int>{field}) numeric = d.name;
    }
    result_.warnings.push_back(
        "field \"" + def_.fields[static_cast<size_t>(field)].name + "\" holds single years, no spans of years, so no year table is made "
        "(a range of a year table finds only the records marked for every year of it); " +
        (numeric.empty() ? std::string("a numeric index of the years (Terms: years) answers ranges")
                         : "the numeric index " + numeric + " answers ranges"));
}

bool Builder::write_year_table() {
    if (!def_.year_table || !make_year_table_) return true;
    int lo = 0, hi = -1;
    for (const auto& yr : years_)
        for (const auto& [a, b] : yr.ranges) {
            if (hi < lo) lo = a, hi = b;
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
    const int num_years = hi < lo ? 0 : hi - lo + 1;
    if (num_years > kMaxYears)
        return fail("the years of field \"" + def_.fields[def_.year_table->field].name + "\" run from " + std::to_string(lo) +
                    " to " + std::to_string(hi) + " (" + std::to_string(num_years) + " years); the year table holds at most " +
                    std::to_string(kMaxYears));
    std::string out;
    dk::fmt::EncodeYearHeader(out, {static_cast<int16_t>(years_.size()), static_cast<int16_t>(num_years),
                                    static_cast<int16_t>(num_years ? lo : 0)});
    for (const auto& yr : years_) {
        std::string flags(static_cast<size_t>(num_years), ' ');
        for (const auto& [a, b] : yr.ranges)
            for (int y = a; y <= b; ++y) flags[static_cast<size_t>(y - lo)] = '*';
        dk::fmt::EncodeYearRecord(out, {yr.addr, yr.pos, yr.len}, flags);
    }
    FilePtr f = open_file(path(names_.years), "wb");
    if (!f) return fail("cannot create " + path(names_.years));
    created_.push_back(path(names_.years));
    if (std::fwrite(out.data(), 1, out.size(), f.get()) != out.size() || std::fflush(f.get()) != 0)
        return fail("cannot write " + path(names_.years) + " (is the disk full?)");
    return true;
}

// Escapes text for the help markup.
std::string help_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '{' || c == '}' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

bool Builder::write_help() {
    std::map<int, std::string> topics;
    std::string general = def_.help_general;
    if (trim(general).empty()) {
        // A general topic made from the definition: what the database holds and its indexes.
        general = "{" + help_escape(def_.title.substr(0, 70)) + "}\n\n";
        general += help_escape(std::to_string(result_.records) + " records.") + "\n\nIndexes:\n";
        for (size_t ix = 0; ix < indexes_.size(); ++ix)
            if (!state_[ix].left_out)
                general += "  " + help_escape(indexes_[ix].name) + "  (" + std::to_string(state_[ix].terms) + " terms)\n";
        general += "\nFields:\n";
        for (const auto& f : def_.fields) general += "  " + help_escape(f.name) + "\n";
    }
    const std::string origin = "help of database " + def_.base;
    HelpResult g = compile_help_topic(general, origin + " (general)", 1, def_.word_rule.form);
    if (!g.ok) return fail(g.error);
    topics[0] = g.bytes;
    for (size_t n = 0; n < def_.help_fields.size(); ++n) {
        if (trim(def_.help_fields[n]).empty()) continue;
        HelpResult t = compile_help_topic(def_.help_fields[n], origin + " (field " + def_.fields[n].name + ")", 1,
                                          def_.word_rule.form);
        if (!t.ok) return fail(t.error);
        topics[static_cast<int>(n) + 1] = t.bytes;
    }
    const std::string bytes = assemble_help_file(topics);
    FilePtr f = open_file(path(names_.help), "wb");
    if (!f) return fail("cannot create " + path(names_.help));
    created_.push_back(path(names_.help));
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fflush(f.get()) != 0)
        return fail("cannot write " + path(names_.help) + " (is the disk full?)");
    return true;
}

bool Builder::write_config() {
    // The title, names and headings in the database's text form, as its records are.
    const auto text = [this](const std::string& s) {
        if (def_.word_rule.form == dk::words::TextForm::Cp437) return utf8_to_cp437(s);
        std::string well_formed, nfc;
        dk::fmt::AppendWellFormedUtf8(well_formed, s);
        append_nfc(nfc, well_formed);
        return nfc;
    };
    dk::fmt::CfgFile cfg;
    cfg.paths = {"\\" + names_.postings, "\\" + names_.level2, "\\" + names_.level3, "\\" + names_.records};
    cfg.help_path = "\\" + names_.help;
    cfg.other_path = "\\";
    cfg.declared_fields = static_cast<int>(def_.fields.size());
    cfg.declared_indexes = static_cast<int>(std::count_if(state_.begin(), state_.end(), [](const IndexState& st) { return !st.left_out; }));
    cfg.declared_formats = static_cast<int>(def_.formats.size());
    cfg.title = text(def_.title);
    for (size_t ix = 0; ix < indexes_.size(); ++ix) {
        const IndexDef& d = indexes_[ix];
        const IndexState& st = state_[ix];
        if (st.left_out) continue;
        dk::fmt::CfgIndexLine line;
        line.name = text(d.name);
        line.type = d.type;
        line.numbers = 7;
        line.blocks_plus_one = static_cast<int16_t>(st.terms == 0 ? 0 : st.blocks + 1);
        line.top = static_cast<int16_t>(st.top);
        line.end = static_cast<int16_t>(st.end);
        line.lv3 = st.lv3;
        line.lv2 = st.lv2;
        line.main = st.main;
        line.data_field = static_cast<int16_t>(d.data_field == -2 ? d.fields.front() : d.data_field);
        cfg.indexes.push_back(std::move(line));
    }
    for (size_t n = 0; n < def_.fields.size(); ++n) {
        const FieldDef& f = def_.fields[n];
        const long length = f.length > 0 ? f.length : std::min<long>(std::max<long>(field_max_[n], 1), 32767);
        cfg.fields.push_back({text(f.name), static_cast<int16_t>(length), f.type, text(f.full_name)});
    }
    for (const FormatDef& fm : def_.formats) {
        // The program shows a heading from its third character; the first two are a marker
        // that also keeps the heading from beginning with blanks or numbers.
        dk::fmt::CfgFormat out{"> " + text(fm.heading), {}};
        for (const auto& tr : fm.triples)
            out.triples.push_back({static_cast<int16_t>(tr[0]), static_cast<int16_t>(tr[1]), static_cast<int16_t>(tr[2])});
        cfg.formats.push_back(std::move(out));
    }
    cfg.commands = def_.commands;
    for (const std::string& c : dk::fmt::TextFormCommands(def_.word_rule)) cfg.commands.push_back(c);
    const std::string c = dk::fmt::FormatConfig(cfg);
    // The program's start-up reads the configuration with the same reader: what it would
    // refuse (every index dropped, a command out of range, ...) is a failed build.
    const dk::fmt::CfgParse startup = dk::fmt::ParseConfig(c);
    if (!startup.ok())
        return fail("the program would refuse the database it was given: " + startup.error->text);
    FilePtr f = open_file(path(names_.cfg), "wb");
    if (!f) return fail("cannot create " + path(names_.cfg));
    created_.push_back(path(names_.cfg));
    if (std::fwrite(c.data(), 1, c.size(), f.get()) != c.size() || std::fflush(f.get()) != 0)
        return fail("cannot write " + path(names_.cfg) + " (is the disk full?)");
    return true;
}

// The skip file and the check file, from the finished database files (the routines of
// delvekit-build skips and checksums), side by side: the check file's parts for the other
// files are made while the skip file is written, and its part for the skip file after.
bool Builder::write_skips_and_checks() {
    note_progress("writing the skip and check files", true);
    created_.push_back(path(dk::fmt::SkipFileName(names_.postings)));
    created_.push_back(path(dk::fmt::CheckFileName(names_.postings)));
    SkipResult s;
    std::thread skips([&] { s = write_skip_file_alone(path(names_.cfg), dir_); });
    bool joined = false;
    const ChecksumResult c = write_check_file(path(names_.cfg), dir_, [&] {
        skips.join();
        joined = true;
        return s.ok;
    });
    if (!joined) skips.join();
    if (!s.ok) return fail(s.error);
    for (const auto& w : s.left_out) result_.warnings.push_back("skip file: " + w);
    if (!c.ok) return fail(c.error);
    return true;
}

BuildResult Builder::run(const std::function<bool(Record&)>& next) {
    if (std::string e = validate_definition(def_); !e.empty()) {
        result_.error = "database definition: " + e;
        return result_;
    }
    names_ = database_file_names(def_.base);
    indexes_ = def_.indexes;
    if (def_.year_table) {
        const bool has = std::any_of(indexes_.begin(), indexes_.end(), [](const IndexDef& d) {
            return upper(d.name.substr(0, 10)) == "YEAR_TABLE";
        });
        if (!has) {
            if (indexes_.size() >= 512) {
                result_.error = "database definition: no room for the year-table index (512 indexes)";
                return result_;
            }
            IndexDef y;
            y.name = "YEAR_TABLE";
            y.type = '1';
            y.fields = {def_.year_table->field};
            y.mode = TermMode::Years;
            indexes_.push_back(y);
        }
    }
    state_.resize(indexes_.size());
    std::vector<TermOrder> orders;
    for (size_t ix = 0; ix < indexes_.size(); ++ix) {
        const IndexDef& d = indexes_[ix];
        state_[ix].numeric = d.mode == TermMode::Number || d.mode == TermMode::Years;
        state_[ix].order = !state_[ix].numeric ? TermOrder::Bytes : d.type == '1' ? TermOrder::Numeric : TermOrder::LengthBytes;
        orders.push_back(state_[ix].order);
        std::vector<std::string> stops;
        // Stop words are written in UTF-8, as the input is: in the database's form, folded.
        const bool utf8 = def_.word_rule.form == dk::words::TextForm::Utf8;
        for (const auto& w : d.stop_words) stops.push_back(dk::words::FoldTerm(def_.word_rule, utf8 ? w : utf8_to_cp437(w)));
        stop_.emplace_back(stops);
    }
    field_max_.assign(def_.fields.size(), 0);
    const size_t budget = def_.memory_budget ? def_.memory_budget : kDefaultBudget;
    const unsigned workers = def_.threads ? def_.threads - 1 : std::clamp(std::thread::hardware_concurrency(), 2u, 9u) - 1;
    // Parts of the postings filed side by side: a power of two, up to one per worker (a
    // part's share of the postings is uneven: the most frequent terms fall in one).
    const size_t parts = workers < 3 ? 1 : workers < 6 ? 2 : workers < 8 ? 4 : kMaxParts;
    for (size_t k = 0; k < parts; ++k) postings_.push_back(std::make_unique<PostingCollector>(dir_, budget / parts, orders));

    preparer_ = std::make_unique<RecordPreparer>(def_, indexes_, stop_, static_cast<unsigned>(std::countr_zero(parts)));
    bool ok = open_outputs() && (workers == 0 ? read_records_here(next) : read_records_threaded(next, workers));
    if (ok) leave_out_year_table_of_single_years();
    ok = ok && write_indexes();
    if (ok && std::all_of(state_.begin(), state_.end(), [](const IndexState& st) { return st.terms == 0; }))
        ok = fail(result_.records == 0 ? "the input holds no records, so no index has a term (the program refuses such a database)"
                                       : "no index has a term: the indexed fields of the " + std::to_string(result_.records) +
                                             " records are empty (the program refuses a database without a usable index)");
    if (ok) {
        for (FilePtr* f : {&rec_, &pst_, &lv2_, &lv3_})
            if (std::fflush(f->get()) != 0) ok = fail("cannot write the database files (is the disk full?)");
        rec_.reset();
        pst_.reset();
        lv2_.reset();
        lv3_.reset();
    }
    ok = ok && write_year_table() && write_help() && write_config() && write_skips_and_checks();
    postings_.clear();
    if (!ok) {
        rec_.reset();
        pst_.reset();
        lv2_.reset();
        lv3_.reset();
        std::error_code ec;
        for (const auto& p : created_) std::filesystem::remove(p, ec);
        // A directory the build made goes too (only when nothing else is in it).
        for (auto d = made_dirs_.rbegin(); d != made_dirs_.rend(); ++d) std::filesystem::remove(*d, ec);
        result_.ok = false;
        return result_;
    }
    result_.ok = true;
    result_.cfg_path = path(names_.cfg);
    result_.command_line = delvekit_command("delvekit", def_.base, dir_);
    return result_;
}

}  // namespace

// Builds from a callback that fills in the next record and returns false at the end of the input.
// With more than one thread it is called from a thread other than the caller's.
BuildResult build_database_stream(const DbDefinition& def, const std::function<bool(Record&)>& next,
                                  const std::string& out_dir) {
    Builder b(def, out_dir);
    return b.run(next);
}

BuildResult build_database(const DbDefinition& def, const std::vector<Record>& records, const std::string& out_dir) {
    size_t i = 0;
    return build_database_stream(
        def,
        [&](Record& r) {
            if (i >= records.size()) return false;
            // A copy, because preparing a record moves its values out and the caller's list is
            // const.
            r = records[i++];
            return true;
        },
        out_dir);
}

}  // namespace dkbuild

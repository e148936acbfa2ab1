// The database builder: records -> record file, postings, level-2 term entries, level-3
// directories, configuration file, database help file and year table.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "dkbuild.h"
#include "formats/config.h"
#include "formats/entries.h"
#include "formats/yeartable.h"
#include "internal.h"
#include "sorter.h"

namespace dkbuild {
namespace {

using namespace detail;

constexpr size_t kDefaultBudget = 256u << 20;
constexpr int kMaxBlocks = 2169;
constexpr int kAutoBlockSize = 128;
constexpr int kMaxBlockSize = 1022;      // 2 x block size <= 2045 entries
constexpr int kFieldGap = 10;            // unused word positions between fields (> the largest ADJ distance 9)
constexpr uint64_t kMaxRecordEnd = 0xFFFF0000u;  // record addresses never have all-ones high 16 bits
constexpr uint64_t kMaxPostingBytes = 0x7FFFFFFFu;  // posting offsets are signed 32-bit in search sets
constexpr size_t kMaxNumberLength = 20;  // 3 leading blanks + 20 characters = 23
constexpr int kMaxYears = 492;
constexpr long kMaxYearRecords = 32767;

// A text term: upper case, cut to 23 characters; terms of other types than '3' carry three
// leading blanks because some screens show them from their third or fourth character.
std::string text_term(std::string_view raw, char type) {
    std::string t = upper_cp437(raw);
    const bool pad = type != '3';
    const size_t room = pad ? 20 : 23;
    if (t.size() > room) t.resize(room);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t.empty()) return t;
    return pad ? "   " + t : t;
}

// Whole-value text: control bytes and paragraph marks become blanks, blank runs collapse.
std::string whole_value(std::string_view v) { return squeeze_blanks(v, 0xFF); }

constexpr size_t kMaxRecordBytes = 65535;

// Cuts the longest of the fields until `excess` bytes are gone: the longest field down to
// the next longest, then both, and so on. Returns what was cut, for the warning.
std::string cut_to_fit(std::vector<std::pair<int, std::string>>& fields, size_t excess, const std::vector<FieldDef>& defs) {
    std::vector<size_t> old_len;
    for (const auto& f : fields) old_len.push_back(f.second.size());
    // The level L to which every longer field is cut: the highest with enough bytes above it.
    std::vector<size_t> sorted = old_len;
    std::sort(sorted.rbegin(), sorted.rend());
    size_t above = 0, level = 0;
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

struct Word {
    size_t offset, length;
    uint32_t pos;
};

struct YearRecord {
    uint32_t addr;
    uint16_t pos, len;
    std::vector<std::pair<int, int>> ranges;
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
    bool add_record(Record& rec);
    void note_progress(const std::string& what, bool force = false);
    bool index_words(size_t ix, uint32_t addr, uint16_t len, const std::vector<Word>& words, const std::string& value);
    bool index_values(size_t ix, uint32_t addr, uint16_t len, const std::vector<Word>& words,
                      const std::string& value, uint32_t field_pos, const std::string& origin);
    bool add_posting(size_t ix, std::string_view term, uint32_t addr, uint32_t pos, uint16_t len);
    bool write_indexes();
    bool consume(const PostingItem& item);
    bool close_term();
    bool close_index(size_t ix);
    bool open_index(size_t ix);
    bool write_year_table();
    bool write_help();
    bool write_config();
    std::string final_term(size_t ix, std::string_view t) const;

    const DbDefinition& def_;
    std::string dir_;
    DbFileNames names_;
    BuildResult result_;
    std::vector<IndexDef> indexes_;  // the definition's, plus the year-table index when missing
    std::vector<IndexState> state_;
    std::vector<std::set<std::string>> stop_;
    std::vector<long> field_max_;
    std::unique_ptr<ExternalSorter> sorter_;
    FilePtr rec_, pst_, lv2_, lv3_;
    uint64_t rec_size_ = 0, pst_size_ = 0, lv2_size_ = 0, lv3_size_ = 0;
    std::vector<YearRecord> years_;
    std::vector<std::string> created_;
    std::vector<std::string> made_dirs_;  // directories the build created, outermost first
    std::chrono::steady_clock::time_point last_progress_{};
    // Merge state.
    long cur_index_ = -1;
    std::string cur_term_;
    bool have_term_ = false;
    uint32_t cur_count_ = 0, cur_addr_ = 0;
    uint32_t last_rec_ = 0, last_pos_ = 0;
    bool have_last_ = false;
};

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

bool Builder::add_posting(size_t ix, std::string_view term, uint32_t addr, uint32_t pos, uint16_t len) {
    if (term.empty()) return true;
    PostingItem item;
    item.addr = addr;
    item.pos = static_cast<uint16_t>(pos);
    item.reclen = len;
    item.index = static_cast<uint16_t>(ix);
    item.set_term(term);
    if (!sorter_->add(item)) return fail(sorter_->error());
    return true;
}

bool Builder::index_words(size_t ix, uint32_t addr, uint16_t len, const std::vector<Word>& words,
                          const std::string& value) {
    const char type = indexes_[ix].type;
    for (const Word& w : words) {
        const std::string u = upper_cp437(std::string_view(value).substr(w.offset, w.length));
        if (stop_[ix].count(u)) continue;
        if (!add_posting(ix, text_term(u, type), addr, w.pos, len)) return false;
    }
    return true;
}

bool Builder::index_values(size_t ix, uint32_t addr, uint16_t len, const std::vector<Word>& words,
                           const std::string& value, uint32_t field_pos, const std::string& origin) {
    const IndexDef& d = indexes_[ix];
    IndexState& st = state_[ix];
    size_t start = 0;
    while (start <= value.size()) {
        size_t stop = d.split.empty() ? std::string::npos : value.find_first_of(d.split, start);
        if (stop == std::string::npos) stop = value.size();
        const std::string_view part = std::string_view(value).substr(start, stop - start);
        // Word position of the value: that of its first word.
        uint32_t pos = field_pos;
        for (const Word& w : words)
            if (w.offset >= start) {
                pos = w.pos;
                break;
            }
        if (d.mode == TermMode::Whole) {
            if (!add_posting(ix, text_term(whole_value(part), d.type), addr, pos, len)) return false;
        } else if (d.mode == TermMode::Number) {
            const std::string trimmed = trim(part);
            if (!trimmed.empty()) {
                const auto num = canonical_number(trimmed);
                if (!num) {
                    ++st.skipped;
                } else {
                    if (num->size() > kMaxNumberLength)
                        return fail(origin + ": the number " + *num + " for index \"" + d.name + "\" has " +
                                    std::to_string(num->size()) + " characters; the limit is " +
                                    std::to_string(kMaxNumberLength));
                    st.max_len = std::max(st.max_len, num->size());
                    if (!add_posting(ix, *num, addr, pos, len)) return false;
                }
            }
        } else {  // Years
            const auto ranges = find_years(part);
            if (ranges.empty() && !trim(part).empty()) ++st.skipped;
            for (const auto& [lo, hi] : ranges) {
                if (hi - lo >= 10000) return fail(origin + ": the year range " + std::to_string(lo) + "-" + std::to_string(hi) + " is too long");
                for (int y = lo; y <= hi; ++y) {
                    const std::string t = std::to_string(y);
                    st.max_len = std::max(st.max_len, t.size());
                    if (!add_posting(ix, t, addr, pos, len)) return false;
                }
            }
        }
        if (stop >= value.size()) break;
        start = stop + 1;
    }
    return true;
}

bool Builder::add_record(Record& rec) {
    const std::string origin = rec.origin.empty() ? "record " + std::to_string(result_.records + 1) : rec.origin;
    const int nf = static_cast<int>(def_.fields.size());
    // Ascending field numbers, repeated fields joined, no empty fields.
    std::stable_sort(rec.fields.begin(), rec.fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<int, std::string>> fields;
    for (auto& [num, value] : rec.fields) {
        if (num < 0 || num >= nf)
            return fail(origin + ": field number " + std::to_string(num) + " does not exist (the database has " +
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
            return fail(origin + ": the record takes " + std::to_string(total) + " bytes; a record holds at most " +
                        std::to_string(kMaxRecordBytes) + (def_.cut_long_fields ? "" : " (--cut-long-fields cuts its longest fields to fit)"));
        result_.warnings.push_back(origin + ": the record took " + std::to_string(total) + " bytes; " +
                                   cut_to_fit(fields, total - kMaxRecordBytes, def_.fields) + " to fit " + std::to_string(kMaxRecordBytes));
    }
    std::string bytes;
    put16(bytes, static_cast<uint32_t>(fields.size()));
    for (const auto& [num, value] : fields) {
        put16(bytes, static_cast<uint32_t>(num));
        put16(bytes, static_cast<uint32_t>(value.size()));
        field_max_[num] = std::max<long>(field_max_[num], static_cast<long>(value.size()));
    }
    for (const auto& [num, value] : fields) bytes += value;
    if (rec_size_ + bytes.size() > kMaxRecordEnd)
        return fail(origin + ": the record file would pass " + std::to_string(kMaxRecordEnd) + " bytes, the limit of record addresses");
    const auto addr = static_cast<uint32_t>(rec_size_);
    const auto len = static_cast<uint16_t>(bytes.size());
    if (std::fwrite(bytes.data(), 1, bytes.size(), rec_.get()) != bytes.size())
        return fail("cannot write " + path(names_.records) + " (is the disk full?)");
    rec_size_ += bytes.size();

    // Word positions over the whole record, with a gap between fields so that words of
    // different fields are never within an adjacency distance.
    uint32_t pos = 1;
    for (const auto& [num, value] : fields) {
        std::vector<Word> words;
        for (size_t i = 0; i < value.size();) {
            if (!is_word_byte(static_cast<unsigned char>(value[i]))) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < value.size() && is_word_byte(static_cast<unsigned char>(value[j]))) ++j;
            words.push_back({i, j - i, pos++});
            i = j;
        }
        if (pos > 65535) return fail(origin + ": the record has more word positions than 65535");
        const uint32_t field_pos = words.empty() ? pos : words.front().pos;
        for (size_t ix = 0; ix < indexes_.size(); ++ix) {
            const IndexDef& d = indexes_[ix];
            if (std::find(d.fields.begin(), d.fields.end(), num) == d.fields.end()) continue;
            const bool ok = d.mode == TermMode::Words ? index_words(ix, addr, len, words, value)
                                                      : index_values(ix, addr, len, words, value, field_pos, origin);
            if (!ok) return false;
        }
        if (def_.year_table && def_.year_table->field == num) {
            auto ranges = find_years(value);
            if (!ranges.empty()) {
                if (static_cast<long>(years_.size()) >= kMaxYearRecords)
                    return fail(origin + ": more than " + std::to_string(kMaxYearRecords) +
                                " records hold years; the year table holds at most " + std::to_string(kMaxYearRecords));
                years_.push_back({addr, static_cast<uint16_t>(field_pos), len, std::move(ranges)});
            }
        }
        if (!words.empty()) pos += kFieldGap;
    }
    ++result_.records;
    if ((result_.records & 1023) == 0) note_progress("records read: " + std::to_string(result_.records));
    return true;
}

std::string Builder::final_term(size_t ix, std::string_view t) const {
    if (!state_[ix].numeric) return std::string(t);
    const size_t width = 3 + state_[ix].max_len;
    return std::string(width - t.size(), ' ') + std::string(t);
}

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
    st.last_term = term;
    ++st.terms;
    return true;
}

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

bool Builder::consume(const PostingItem& item) {
    if (static_cast<long>(item.index) != cur_index_) {
        if (!close_term()) return false;
        if (cur_index_ >= 0 && !close_index(static_cast<size_t>(cur_index_))) return false;
        for (long k = cur_index_ + 1; k < item.index; ++k)
            if (!open_index(static_cast<size_t>(k)) || !close_index(static_cast<size_t>(k))) return false;
        cur_index_ = item.index;
        if (!open_index(item.index)) return false;
        have_last_ = false;
    }
    const std::string_view term = item.term_view();
    if (!have_term_ || term != cur_term_) {
        if (!close_term()) return false;
        cur_term_ = std::string(term);
        have_term_ = true;
        cur_count_ = 0;
        cur_addr_ = static_cast<uint32_t>(pst_size_ - state_[item.index].main);
        have_last_ = false;
    } else if (have_last_ && last_rec_ == item.addr && last_pos_ == item.pos) {
        return true;  // the same occurrence twice (a value repeated in a split field)
    }
    have_last_ = true;
    last_rec_ = item.addr;
    last_pos_ = item.pos;
    if (pst_size_ + 8 > kMaxPostingBytes)
        return fail("the posting file would pass " + std::to_string(kMaxPostingBytes) + " bytes, the limit of posting offsets");
    std::string p;
    put32(p, item.addr);
    put16(p, item.pos);
    put16(p, item.reclen);
    if (std::fwrite(p.data(), 1, 8, pst_.get()) != 8) return fail("cannot write " + path(names_.postings) + " (is the disk full?)");
    pst_size_ += 8;
    ++cur_count_;
    ++state_[item.index].postings;
    if ((++result_.postings & 0xFFFFF) == 0) note_progress("postings written: " + std::to_string(result_.postings));
    return true;
}

bool Builder::write_indexes() {
    note_progress("sorting postings", true);
    if (!sorter_->finish([this](const PostingItem& it) { return consume(it); }))
        return fail(sorter_->error().empty() ? "sorting the postings failed" : sorter_->error());
    if (!close_term()) return false;
    if (cur_index_ >= 0 && !close_index(static_cast<size_t>(cur_index_))) return false;
    for (long k = cur_index_ + 1; k < static_cast<long>(indexes_.size()); ++k)
        if (!open_index(static_cast<size_t>(k)) || !close_index(static_cast<size_t>(k))) return false;
    return true;
}

bool Builder::write_year_table() {
    if (!def_.year_table) return true;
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
            general += "  " + help_escape(indexes_[ix].name) + "  (" + std::to_string(state_[ix].terms) + " terms)\n";
        general += "\nFields:\n";
        for (const auto& f : def_.fields) general += "  " + help_escape(f.name) + "\n";
    }
    const std::string origin = "help of database " + def_.base;
    HelpResult g = compile_help_topic(general, origin + " (general)", 1);
    if (!g.ok) return fail(g.error);
    topics[0] = g.bytes;
    for (size_t n = 0; n < def_.help_fields.size(); ++n) {
        if (trim(def_.help_fields[n]).empty()) continue;
        HelpResult t = compile_help_topic(def_.help_fields[n], origin + " (field " + def_.fields[n].name + ")", 1);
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
    dk::fmt::CfgFile cfg;
    cfg.paths = {"\\" + names_.postings, "\\" + names_.level2, "\\" + names_.level3, "\\" + names_.records};
    cfg.help_path = "\\" + names_.help;
    cfg.other_path = "\\";
    cfg.declared_fields = static_cast<int>(def_.fields.size());
    cfg.declared_indexes = static_cast<int>(indexes_.size());
    cfg.declared_formats = static_cast<int>(def_.formats.size());
    cfg.title = utf8_to_cp437(def_.title);
    for (size_t ix = 0; ix < indexes_.size(); ++ix) {
        const IndexDef& d = indexes_[ix];
        const IndexState& st = state_[ix];
        dk::fmt::CfgIndexLine line;
        line.name = utf8_to_cp437(d.name);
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
        cfg.fields.push_back({utf8_to_cp437(f.name), static_cast<int16_t>(length), f.type});
    }
    for (const FormatDef& fm : def_.formats) {
        // The program shows a heading from its third character; the first two are a marker
        // that also keeps the heading from beginning with blanks or numbers.
        dk::fmt::CfgFormat out{"> " + utf8_to_cp437(fm.heading), {}};
        for (const auto& tr : fm.triples)
            out.triples.push_back({static_cast<int16_t>(tr[0]), static_cast<int16_t>(tr[1]), static_cast<int16_t>(tr[2])});
        cfg.formats.push_back(std::move(out));
    }
    cfg.commands = def_.commands;
    const std::string c = dk::fmt::FormatConfig(cfg);
    FilePtr f = open_file(path(names_.cfg), "wb");
    if (!f) return fail("cannot create " + path(names_.cfg));
    created_.push_back(path(names_.cfg));
    if (std::fwrite(c.data(), 1, c.size(), f.get()) != c.size() || std::fflush(f.get()) != 0)
        return fail("cannot write " + path(names_.cfg) + " (is the disk full?)");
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
        std::set<std::string> stops;
        for (const auto& w : d.stop_words) stops.insert(upper_cp437(utf8_to_cp437(w)));
        stop_.push_back(std::move(stops));
    }
    field_max_.assign(def_.fields.size(), 0);
    const size_t budget = def_.memory_budget ? def_.memory_budget : kDefaultBudget;
    sorter_ = std::make_unique<ExternalSorter>(dir_, budget, orders);

    bool ok = open_outputs();
    try {
        Record rec;
        while (ok && next(rec)) {
            ok = add_record(rec);
            rec = Record{};
        }
    } catch (const InputError& e) {
        ok = fail(e.what());
    }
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
    ok = ok && write_year_table() && write_help() && write_config();
    sorter_.reset();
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
            r = records[i++];
            return true;
        },
        out_dir);
}

}  // namespace dkbuild

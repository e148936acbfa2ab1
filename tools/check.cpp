// Database checker: reads a database through its configuration file and reports every
// inconsistency between the configuration, the index files, the postings, the records,
// the year table and the help file. Every read is bounds-checked against the file.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "dkbuild.h"
#include "formats/config.h"
#include "formats/entries.h"
#include "formats/helpfile.h"
#include "formats/yeartable.h"
#include "internal.h"
#include "sorter.h"

namespace dkbuild {
namespace {

using namespace detail;

constexpr size_t kMaxReported = 200;

// One database file, open for the whole check.
class Blob {
public:
    bool open(const std::string& path) {
        path_ = path;
        f_ = open_file(path, "rb");
        if (!f_) return false;
        std::error_code ec;
        size_ = std::filesystem::file_size(path, ec);
        return !ec;
    }
    uint64_t size() const { return size_; }
    bool read(uint64_t off, uint64_t len, std::string& out) {
        if (!f_ || off > size_ || len > size_ - off) return false;
        out.resize(len);
        if (std::fseek(f_.get(), static_cast<long>(off), SEEK_SET) != 0) return false;
        return len == 0 || std::fread(out.data(), 1, len, f_.get()) == len;
    }

private:
    std::string path_;
    FilePtr f_;
    uint64_t size_ = 0;
};

long double term_value(const std::string& t) {
    // As the program converts: leading blanks skipped, conversion stops where no number continues.
    std::istringstream in(t);
    long double v = 0;
    in >> v;
    return in.fail() ? 0 : v;
}

std::string show(const std::string& term) {
    std::string out;
    for (unsigned char c : term) {
        if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out.push_back(static_cast<char>(c));
    }
    return "\"" + out + "\"";
}

class Checker {
public:
    Checker(std::string cfg, std::string root) : cfg_path_(std::move(cfg)), root_(std::move(root)) {}
    CheckReport run();

private:
    void problem(const std::string& m) {
        if (report_.problems.size() < kMaxReported) report_.problems.push_back(m);
        else if (report_.problems.size() == kMaxReported) report_.problems.push_back("... further problems not listed");
    }
    void check_config();
    void walk_records();
    bool record_ok(uint32_t addr, uint16_t len, std::string& why) const;
    void check_index(size_t k);
    void check_year_table();
    void check_help();

    std::string cfg_path_, root_;
    CheckReport report_;
    DbConfig cfg_;
    Blob files_[5];
    std::vector<std::pair<uint32_t, uint16_t>> records_;  // start and length of every record, ascending
};

// What the program refuses, read_config has refused already (the same reader); these are
// faults the program accepts but a sound database does not have.
void Checker::check_config() {
    const long nf = static_cast<long>(cfg_.fields.size());
    if (cfg_.help_path.find('.') == std::string::npos)
        problem("configuration: the help file path " + cfg_.help_path + " has no \".\", so no year-table path can be formed");
    for (const auto& ix : cfg_.indexes) {
        const std::string who = "index \"" + ix.name + "\": ";
        if (ix.numbers < 7) problem(who + "the line ends after " + std::to_string(ix.numbers) + " of its 7 numbers");
        if (ix.data_field < -1 || ix.data_field >= nf)
            problem(who + "DataFieldNum " + std::to_string(ix.data_field) + " names no field");
    }
    for (size_t k = 0; k < cfg_.formats.size(); ++k) {
        const auto& fm = cfg_.formats[k];
        const std::string who = "browse format " + std::to_string(k + 1) + ": ";
        if (fm.triples.empty()) problem(who + "it shows no field");
        for (const auto& t : fm.triples) {
            if (t[0] < 1 || t[0] > nf) problem(who + "field number " + std::to_string(t[0]) + " (counted from 1) does not exist");
            if (t[1] < 0 || t[2] < 0 || t[1] + t[2] > 78) problem(who + "a field's column and width reach past the 78 visible characters");
        }
    }
}

void Checker::walk_records() {
    Blob& rec = files_[4];
    uint64_t at = 0;
    const long nf = static_cast<long>(cfg_.fields.size());
    std::string head, table;
    while (at < rec.size()) {
        const std::string where = "record file at " + std::to_string(at) + ": ";
        if (at >= 0xFFFF0000u) {
            problem(where + "a record address whose high 16 bits are all ones");
            return;
        }
        if (!rec.read(at, 2, head)) {
            problem(where + "a record is cut off by the end of the file");
            return;
        }
        const size_t n = get16(reinterpret_cast<const unsigned char*>(head.data()));
        if (!rec.read(at + 2, 4 * n, table)) {
            problem(where + "the field table of " + std::to_string(n) + " fields passes the end of the file");
            return;
        }
        uint64_t len = 2 + 4 * n;
        long prev = -1;
        bool ascending = true, known = true;
        for (size_t k = 0; k < n; ++k) {
            const auto* p = reinterpret_cast<const unsigned char*>(table.data()) + 4 * k;
            const long num = get16(p);
            if (num <= prev) ascending = false;
            if (num >= nf) known = false;
            prev = num;
            len += get16(p + 2);
        }
        if (!ascending) problem(where + "the field numbers do not ascend");
        if (!known) problem(where + "a field number names no field of the configuration");
        if (len > 65535) problem(where + "the record is " + std::to_string(len) + " bytes long; the limit is 65535");
        if (at + len > rec.size()) {
            problem(where + "the record's data passes the end of the file");
            return;
        }
        records_.emplace_back(static_cast<uint32_t>(at), static_cast<uint16_t>(len));
        at += len;
    }
    report_.records = static_cast<long long>(records_.size());
}

bool Checker::record_ok(uint32_t addr, uint16_t len, std::string& why) const {
    if ((addr >> 16) == 0xFFFF) {
        why = "its record address has all ones in the high 16 bits (the end marker of hit lists)";
        return false;
    }
    if (static_cast<uint64_t>(addr) + len > files_[4].size()) {
        why = "its record at " + std::to_string(addr) + " (length " + std::to_string(len) + ") passes the end of the record file";
        return false;
    }
    const auto it = std::lower_bound(records_.begin(), records_.end(), std::make_pair(addr, uint16_t{0}));
    if (it == records_.end() || it->first != addr) {
        why = "its record address " + std::to_string(addr) + " is not the start of a record";
        return false;
    }
    if (it->second != len) {
        why = "its record length " + std::to_string(len) + " differs from the record's length " + std::to_string(it->second);
        return false;
    }
    return true;
}

void Checker::check_index(size_t k) {
    const CfgIndex& ix = cfg_.indexes[k];
    const std::string who = "index \"" + ix.name + "\": ";
    if (ix.blocks_plus_one == 0) return;  // not used by the program
    long n = ix.blocks_plus_one - 1;
    if (n == 0 && ix.top != 0) n = 1;
    if (ix.blocks_plus_one < 0 || n < 1) {
        problem(who + "the block count " + std::to_string(ix.blocks_plus_one) + " is invalid");
        return;
    }
    bool shape_ok = true;
    if (n > 2169) problem(who + std::to_string(n) + " blocks; the directory holds at most 2169"), shape_ok = false;
    if (ix.top < 1 || 2 * ix.top > 2045) problem(who + "the block size " + std::to_string(ix.top) + " is not 1 to 1022"), shape_ok = false;
    else if (n > 1 && ix.top < 13) problem(who + "the block size " + std::to_string(ix.top) + " is below 13, the height of the term list");
    if (ix.end < 1 || ix.end > std::max(ix.top, 1L) || ix.top + ix.end > 2045)
        problem(who + "the last block's size " + std::to_string(ix.end) + " is not 1 to the block size"), shape_ok = false;
    if (!shape_ok) return;
    const long long tot = static_cast<long long>(n - 1) * ix.top + ix.end;
    std::string lv2;
    if (!files_[2].read(ix.lv2, static_cast<uint64_t>(tot) * dk::fmt::kLevel2EntryBytes, lv2)) {
        problem(who + "its " + std::to_string(tot) + " level-2 entries at " + std::to_string(ix.lv2) + " pass the end of the level-2 file");
        return;
    }
    report_.terms += tot;
    std::vector<TermEntry> terms(static_cast<size_t>(tot));
    bool terms_ok = true;
    for (long long i = 0; i < tot; ++i) {
        const auto e = dk::fmt::DecodeLevel2(as_bytes(lv2), static_cast<size_t>(i));
        TermEntry& t = terms[static_cast<size_t>(i)];
        bool terminated = false;
        const std::string_view term = dk::fmt::EntryTerm(*e, &terminated);
        if (!terminated) {
            problem(who + "level-2 entry " + std::to_string(i) + " has no terminating zero within 24 bytes");
            terms_ok = false;
        }
        t.term.assign(term.substr(0, terminated ? term.size() : dk::fmt::kLevel2TermBytes - 1));
        t.count = e->Count;
        t.addr = e->LV1Addr;
        if (t.term.empty()) problem(who + "level-2 entry " + std::to_string(i) + " has an empty term");
        if (t.count > 0x7FFFFFFFu || t.addr > 0x7FFFFFFFu) problem(who + "term " + show(t.term) + " has a negative count or address");
        if (ix.type != '3' && t.term.size() >= 3 && t.term.compare(0, 3, "   ") != 0)
            problem(who + "term " + show(t.term) + " does not begin with three blanks; screens show terms of type " +
                    std::string(1, ix.type) + " from their third or fourth character");
    }
    // Order as the program compares.
    for (size_t i = 1; i < terms.size(); ++i) {
        const std::string& a = terms[i - 1].term;
        const std::string& b = terms[i].term;
        bool ordered = true;
        if (ix.type == '1') ordered = term_value(a) < term_value(b);
        else if (ix.type == '3') ordered = compare_terms(TermOrder::Bytes, a, b) < 0;
        if (!ordered) problem(who + "terms " + show(a) + " and " + show(b) + " (entries " + std::to_string(i - 1) + ", " +
                              std::to_string(i) + ") are not in ascending order");
    }
    // Directory.
    std::string lv3;
    if (!files_[3].read(ix.lv3, static_cast<uint64_t>(n + 1) * dk::fmt::kLevel3EntryBytes, lv3)) {
        problem(who + "its " + std::to_string(n + 1) + " directory records at " + std::to_string(ix.lv3) + " pass the end of the level-3 file");
    } else {
        for (long r = 0; r <= n; ++r) {
            const auto d = dk::fmt::DecodeLevel3(as_bytes(lv3), static_cast<size_t>(r));
            bool terminated = false;
            const std::string term(dk::fmt::EntryTerm(*d, &terminated));
            const uint32_t addr = d->Addr;
            const long long entry = r < n ? static_cast<long long>(r) * ix.top : tot - 1;
            const uint64_t want = ix.lv2 + static_cast<uint64_t>(entry) * dk::fmt::kLevel2EntryBytes;
            const std::string what = r < n ? "directory record " + std::to_string(r) : "the last directory record";
            if (!terminated) problem(who + what + " has no terminating zero");
            if (addr != want) problem(who + what + " gives address " + std::to_string(addr) + " instead of " + std::to_string(want));
            if (terminated && terms_ok && term != terms[static_cast<size_t>(entry)].term)
                problem(who + what + " holds " + show(term) + " instead of " + show(terms[static_cast<size_t>(entry)].term));
        }
    }
    // Postings: back to back in term order, each list ascending, every record real.
    std::string buf;
    uint64_t expect = terms.empty() ? 0 : terms[0].addr;
    size_t bad_postings = 0;
    for (const TermEntry& t : terms) {
        if (t.addr % 8 != 0) problem(who + "term " + show(t.term) + " has posting address " + std::to_string(t.addr) + ", not a multiple of 8");
        if (t.addr != expect)
            problem(who + "the postings of term " + show(t.term) + " begin at " + std::to_string(t.addr) + " instead of " +
                    std::to_string(expect) + " (right after the previous term's)");
        expect = static_cast<uint64_t>(t.addr) + static_cast<uint64_t>(t.count) * 8;
        if (t.count == 0) problem(who + "term " + show(t.term) + " has no postings");
        if (!files_[1].read(static_cast<uint64_t>(ix.main) + t.addr, static_cast<uint64_t>(t.count) * 8, buf)) {
            problem(who + "the " + std::to_string(t.count) + " postings of term " + show(t.term) + " pass the end of the posting file");
            continue;
        }
        report_.postings += t.count;
        uint64_t prev_key = 0;
        for (uint32_t i = 0; i < t.count; ++i) {
            const auto e = dk::fmt::DecodeHit(as_bytes(buf), i);
            const uint32_t ra = e->RecordAddr;
            const uint16_t wp = e->WordPos, rl = e->RecordLen;
            const uint64_t key = (static_cast<uint64_t>(ra) << 16) | wp;
            if (i > 0 && key < prev_key && bad_postings < 20) {
                ++bad_postings;
                problem(who + "the postings of term " + show(t.term) + " are not in (record address, word position) order");
            }
            prev_key = key;
            std::string why;
            if (!record_ok(ra, rl, why) && bad_postings < 20) {
                ++bad_postings;
                problem(who + "a posting of term " + show(t.term) + ": " + why);
            }
        }
    }
}

void Checker::check_year_table() {
    const bool wanted = std::any_of(cfg_.indexes.begin(), cfg_.indexes.end(), [](const CfgIndex& ix) {
        return ix.blocks_plus_one != 0 && upper(ix.name.substr(0, 10)) == "YEAR_TABLE";
    });
    if (cfg_.help_path.find('.') == std::string::npos) return;
    const std::string path = host_path(root_, dk::fmt::YearFileOf(cfg_.help_path));
    Blob yt;
    if (!yt.open(path)) {
        if (wanted) problem("year table: " + path + " cannot be read, but an index named year_table... is configured");
        return;
    }
    std::string head;
    if (!yt.read(0, dk::fmt::kYearHeaderBytes, head)) {
        problem("year table: shorter than its 6-byte header");
        return;
    }
    const auto raw = as_bytes(head);
    const auto header = dk::fmt::DecodeYearHeader(raw);
    if (!header || header->num_years > 492) {
        problem("year table: the header gives " + std::to_string(static_cast<int16_t>(*dk::fmt::Get16(raw, 0))) +
                " records of " + std::to_string(static_cast<int16_t>(*dk::fmt::Get16(raw, 2))) + " years (at most 492 years)");
        return;
    }
    const uint64_t rec = header->record_bytes();
    if (yt.size() != header->file_bytes())
        problem("year table: the file has " + std::to_string(yt.size()) + " bytes; its header asks for " +
                std::to_string(header->file_bytes()));
    std::string r;
    uint32_t prev = 0;
    size_t bad = 0;
    for (int k = 0; k < header->num_recs && bad < 20; ++k) {
        if (!yt.read(dk::fmt::kYearHeaderBytes + rec * static_cast<uint64_t>(k), rec, r)) break;
        const dk::HitEntry e = dk::fmt::DecodeYearRecord(as_bytes(r), *header, 0)->entry;
        std::string why;
        if (k > 0 && e.RecordAddr <= prev) ++bad, problem("year table: entry " + std::to_string(k) + " is not in ascending record order");
        if (!record_ok(e.RecordAddr, e.RecordLen, why)) ++bad, problem("year table: entry " + std::to_string(k) + ": " + why);
        // The builder marks a year with "*" and leaves the others blank.
        const size_t odd = r.find_first_not_of("* ", sizeof(dk::HitEntry));
        if (odd != std::string::npos)
            ++bad, problem("year table: entry " + std::to_string(k) + " marks year " +
                           std::to_string(header->start_year + static_cast<int>(odd - sizeof(dk::HitEntry))) +
                           " with a byte that is neither \"*\" nor a blank");
        prev = e.RecordAddr;
    }
}

void Checker::check_help() {
    const std::string path = host_path(root_, cfg_.help_path);
    const auto bytes = read_whole_file(path);
    if (!bytes) {
        problem("help file: " + path + " cannot be read");
        return;
    }
    if (bytes->size() < 8) {
        problem("help file: too short for a topic table");
        return;
    }
    const auto raw = as_bytes(*bytes);
    const uint32_t first_text = [&] {
        for (size_t k = 0; 4 * k + 4 <= bytes->size(); ++k)
            if (const uint32_t e = *dk::fmt::Get32(raw, 4 * k); e != 0) return e;
        return 0u;
    }();
    if (first_text == 0 || first_text % 4 != 0 || first_text > bytes->size()) {
        problem("help file: the topic table has no valid first offset");
        return;
    }
    const size_t entries = first_text / 4;
    uint32_t prev = 0;
    for (size_t k = 0; k < entries; ++k) {
        const uint32_t e = *dk::fmt::Get32(raw, 4 * k);
        if (e == 0) continue;
        if (e < prev || e > bytes->size()) {
            problem("help file: topic table entry " + std::to_string(k) + " (" + std::to_string(e) + ") is out of order or past the end");
            return;
        }
        prev = e;
    }
    if (*dk::fmt::Get32(raw, 4 * (entries - 1)) != bytes->size())
        problem("help file: the table's last entry does not give the end of the file");
    for (size_t k = 0; k + 1 < entries; ++k) {
        const auto located = dk::fmt::LocateHelpTopic(raw, static_cast<int>(k));
        const std::string who = "help file: topic " + std::to_string(k) + ": ";
        if (located.status == dk::fmt::HelpTopic::Status::TooLong) problem(who + "longer than 65535 bytes");
        const auto topic = help_file_topic(*bytes, static_cast<int>(k));
        if (!topic) continue;
        size_t lines = 0, visible = 0;
        bool long_line = false;
        for (size_t i = 0; i < topic->size(); ++i) {
            const unsigned char c = static_cast<unsigned char>((*topic)[i]);
            if (c == '\r' || c == '\n') {
                if (c == '\n' || i + 1 >= topic->size() || (*topic)[i + 1] != '\n') ++lines;
                visible = 0;
                continue;
            }
            if (c >= 1 && c <= 7) continue;
            if (++visible > 77) long_line = true;
        }
        if (lines > 511) problem(who + std::to_string(lines) + " lines; the limit is 511");
        if (long_line) problem(who + "a line has more than 77 visible characters");
    }
}

CheckReport Checker::run() {
    std::string err;
    auto cfg = read_config(cfg_path_, &err);
    if (!cfg) {
        report_.config_refused = true;
        problem(err);
        return report_;
    }
    cfg_ = *cfg;
    const char* names[] = {"", "posting file", "level-2 index file", "level-3 index file", "record file"};
    bool all = true;
    for (int k = 1; k <= 4; ++k) {
        const std::string host = host_path(root_, cfg_.paths[static_cast<size_t>(k) - 1]);
        if (!files_[k].open(host)) {
            problem(std::string(names[k]) + " " + cfg_.paths[static_cast<size_t>(k) - 1] + " (" + host + ") cannot be opened");
            all = false;
        }
    }
    check_config();
    if (!all) return report_;
    walk_records();
    for (size_t k = 0; k < cfg_.indexes.size(); ++k) check_index(k);
    check_year_table();
    check_help();
    return report_;
}

}  // namespace

CheckReport check_database(const std::string& cfg_path, const std::string& root_dir) {
    return Checker(cfg_path, root_dir).run();
}

}  // namespace dkbuild

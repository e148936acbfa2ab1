// Database checker: reads a database through its configuration file, by the program's own
// rules (the shared format readers), and reports errors: what would make the program read
// outside a file or show a wrong result (the configuration it refuses, terms or directory
// out of order, counts and addresses that leave their files or their places, records
// reached from postings or the year table that do not decode, a malformed year table).
// What the program handles correctly but this builder would not write (unsorted
// postings, term forms, terms without postings, records the field numbers of which do
// not ascend) is a note. Records are checked where postings and the year table point:
// nothing in the record file delimits records, so gaps and unreferenced bytes are sound.
// The skip file is optional, but one that is there is trusted by the search: every list
// it names must be in order and its block starts those of the postings, or it is an error.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <unordered_map>

#include "dkbuild.h"
#include "formats/config.h"
#include "formats/entries.h"
#include "formats/helpfile.h"
#include "formats/record.h"
#include "formats/skipfile.h"
#include "formats/checkfile.h"
#include "formats/yeartable.h"
#include "internal.h"
#include "checktext.h"
#include "sorter.h"

namespace dkbuild {
namespace {

using namespace detail;

constexpr size_t kMaxReported = 200;

long double term_value(const std::string& t) {
    // As the program converts: leading blanks skipped, conversion stops where no number continues.
    std::istringstream in(t);
    long double v = 0;
    in >> v;
    return in.fail() ? 0 : v;
}

class Checker {
public:
    Checker(std::string cfg, std::string root) : cfg_path_(std::move(cfg)), root_(std::move(root)) {}
    CheckReport run();

private:
    static void add(std::vector<std::string>& to, const std::string& m) {
        if (to.size() < kMaxReported) to.push_back(m);
        else if (to.size() == kMaxReported) to.push_back("... further ones not listed");
    }
    void problem(const std::string& m) { add(report_.problems, m); }
    void note(const std::string& m) { add(report_.notes, m); }
    void check_config();
    bool record_ok(uint32_t addr, uint16_t len, std::string& why);
    void check_index(size_t k);
    void check_year_table();
    void check_help();
    void load_skip_file();
    void check_check_file();
    void name_skip_list(uint64_t offset, uint32_t count, const std::string& term);
    void check_skip_file();

    std::string cfg_path_, root_;
    CheckReport report_;
    DbConfig cfg_;
    InputFile files_[5];
    // Records checked so far, by address and length: "" when sound, else the error.
    std::unordered_map<uint64_t, std::string> records_;
    size_t record_notes_ = 0;
    dk::fmt::RecordLayout layout_;
    // The skip file, when the database has one that parses: its lists by offset, and the
    // term each one belongs to ("" while none is found).
    std::string skip_path_, skip_bytes_;
    std::optional<dk::fmt::SkipFile> skip_;
    std::unordered_map<uint64_t, uint32_t> skip_at_;
    std::vector<std::string> skip_terms_;
    TextChecker text_{{}};
};

// Notes of one kind on the terms of an index: how many, and the first one.
struct TermNotes {
    long long count = 0;
    std::string first;
    void add(const std::string& term) {
        if (count++ == 0) first = term;
    }
};

// What the program refuses, read_config has refused already (the same reader); these are
// faults the program accepts but a sound database does not have.
void Checker::check_config() {
    const long nf = static_cast<long>(cfg_.fields.size());
    for (const auto& ix : cfg_.indexes) {
        const std::string who = "index \"" + ix.name + "\": ";
        if (ix.numbers < 7) note(who + "the line ends after " + std::to_string(ix.numbers) + " of its 7 numbers");
        if (ix.data_field < -1 || ix.data_field >= nf)
            note(who + "DataFieldNum " + std::to_string(ix.data_field) + " names no field (no field help, no field highlighted)");
    }
    for (size_t k = 0; k < cfg_.formats.size(); ++k) {
        const auto& fm = cfg_.formats[k];
        const std::string who = "browse format " + std::to_string(k + 1) + ": ";
        if (fm.triples.empty()) note(who + "it shows no field");
        for (const auto& t : fm.triples) {
            if (t[0] < 1 || t[0] > nf) problem(who + "field number " + std::to_string(t[0]) + " (counted from 1) does not exist");
            if (t[1] < 0 || t[2] < 0 || t[1] + t[2] > 78) problem(who + "a field's column and width reach past the 78 visible characters");
        }
    }
}

// The record a posting or the year table points at: inside the record file, its field
// table and data inside its length, which they fill exactly, its fields those of the
// configuration. Field numbers that do not ascend are a note (the record display allows
// for them).
bool Checker::record_ok(uint32_t addr, uint16_t len, std::string& why) {
    const uint64_t key = (static_cast<uint64_t>(addr) << 16) | len;
    if (const auto it = records_.find(key); it != records_.end()) {
        why = it->second;
        return why.empty();
    }
    std::string& verdict = records_[key];
    std::string bytes;
    if ((addr >> 16) == 0xFFFF) {
        verdict = "its record address has all ones in the high 16 bits (the end marker of hit lists)";
    } else if (!files_[4].read(addr, len, bytes)) {
        verdict = "its record at " + std::to_string(addr) + " (length " + std::to_string(len) + ") passes the end of the record file";
    } else {
        dk::fmt::DecodeRecord(as_bytes(bytes), cfg_.fields.size(), layout_);
        const std::string at = "its record at " + std::to_string(addr) + " (length " + std::to_string(len) + ")";
        uint64_t used = 2 + 4 * static_cast<uint64_t>(layout_.count);
        for (size_t k = 0; k < layout_.count && 2 + 4 * k + 4 <= bytes.size(); ++k)
            used += *dk::fmt::Get16(as_bytes(bytes), 4 + 4 * k);
        if (layout_.damage & (dk::fmt::kRecordTooShort | dk::fmt::kTableCut))
            verdict = at + ": the field table of " + std::to_string(layout_.count) + " fields passes the record's length";
        else if (layout_.damage & dk::fmt::kDataCut)
            verdict = at + ": the fields' data pass the record's length (the table asks for " + std::to_string(used) + " bytes)";
        else if (layout_.damage & dk::fmt::kUnknownField)
            verdict = at + ": a field number names no field of the configuration";
        else if (used != len)
            verdict = at + ": its field table accounts for " + std::to_string(used) + " bytes, not " + std::to_string(len) +
                      ", so it is not the start of a record or the length is wrong";
        else {
            ++report_.records;
            text_.record(addr, bytes, layout_);
            if (!layout_.ascending() && record_notes_++ < 5)
                note("record at " + std::to_string(addr) + ": the field numbers do not ascend (the record display allows for it)");
        }
    }
    why = verdict;
    return why.empty();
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
    TermNotes empty, unpadded, repeated, no_postings, unsorted;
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
        if (t.term.empty()) empty.add(std::to_string(i));
        if (ix.type == '3') text_.term(ix.name, t.term);
        if (t.count > 0x7FFFFFFFu || t.addr > 0x7FFFFFFFu) problem(who + "term " + show_term(t.term) + " has a negative count or address");
        if (ix.type != '3' && t.term.compare(0, 3, "   ") != 0) unpadded.add(t.term);
    }
    // Order as the program compares: the term browser's look-up needs ascending terms; a
    // term given twice only repeats a line of the list.
    for (size_t i = 1; i < terms.size(); ++i) {
        const std::string& a = terms[i - 1].term;
        const std::string& b = terms[i].term;
        int order = 0;
        if (ix.type == '1') order = term_value(a) < term_value(b) ? -1 : term_value(a) > term_value(b) ? 1 : 0;
        else if (ix.type == '3') order = compare_terms(TermOrder::Bytes, a, b);
        else order = -1;
        if (order > 0)
            problem(who + "terms " + show_term(a) + " and " + show_term(b) + " (entries " + std::to_string(i - 1) + ", " +
                    std::to_string(i) + ") are not in ascending order");
        else if (order == 0) repeated.add(b);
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
                problem(who + what + " holds " + show_term(term) + " instead of " + show_term(terms[static_cast<size_t>(entry)].term));
        }
    }
    // Postings: back to back in term order (a range's count is taken from its ends), every
    // record real. Postings out of order cost the search a sort, nothing more.
    std::string buf;
    uint64_t expect = terms.empty() ? 0 : terms[0].addr;
    size_t bad_postings = 0;
    for (const TermEntry& t : terms) {
        if (t.addr != expect)
            problem(who + "the postings of term " + show_term(t.term) + " begin at " + std::to_string(t.addr) + " instead of " +
                    std::to_string(expect) + " (right after the previous term's)");
        expect = static_cast<uint64_t>(t.addr) + static_cast<uint64_t>(t.count) * 8;
        if (t.count == 0) no_postings.add(t.term);
        name_skip_list(static_cast<uint64_t>(ix.main) + t.addr, t.count, who + "term " + show_term(t.term));
        if (!files_[1].read(static_cast<uint64_t>(ix.main) + t.addr, static_cast<uint64_t>(t.count) * 8, buf)) {
            problem(who + "the " + std::to_string(t.count) + " postings of term " + show_term(t.term) + " pass the end of the posting file");
            continue;
        }
        report_.postings += t.count;
        uint64_t prev_key = 0;
        bool in_order = true;
        for (uint32_t i = 0; i < t.count; ++i) {
            const auto e = dk::fmt::DecodeHit(as_bytes(buf), i);
            const uint64_t key = dk::fmt::PostingOrderKey(*e);
            if (i > 0 && key < prev_key) in_order = false;
            prev_key = key;
            std::string why;
            if (!record_ok(e->RecordAddr, e->RecordLen, why) && bad_postings < 20) {
                ++bad_postings;
                problem(who + "a posting of term " + show_term(t.term) + ": " + why);
            }
        }
        if (!in_order) unsorted.add(t.term);
    }
    auto tell = [&](const TermNotes& found, const std::string& what) {
        if (found.count) note(who + std::to_string(found.count) + " " + what + " (the first: " + show_term(found.first) + ")");
    };
    tell(unsorted, "terms have postings that are not in (record address, word position) order; the search sorts them");
    tell(unpadded, "terms of type " + std::string(1, ix.type) +
                       " do not begin with three blanks (this builder's form, because some screens show such terms from "
                       "their third or fourth character)");
    tell(no_postings, "terms have no postings");
    tell(repeated, "terms repeat the term before them");
    if (empty.count) note(who + std::to_string(empty.count) + " level-2 entries have an empty term (the first: entry " + empty.first + ")");
}

void Checker::check_year_table() {
    const bool wanted = std::any_of(cfg_.indexes.begin(), cfg_.indexes.end(), [](const CfgIndex& ix) {
        return ix.blocks_plus_one != 0 && upper(ix.name.substr(0, 10)) == "YEAR_TABLE";
    });
    const std::string path = host_path(root_, dk::fmt::YearFileOf(cfg_.help_path));
    InputFile yt;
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
    // The years of the table are 16-bit numbers of the search: a table past 32767 (or before
    // year 0) gives wrong years.
    const long last_year = static_cast<long>(header->start_year) + header->num_years - 1;
    if (header->start_year < 0 || (header->num_years > 0 && last_year > 32767))
        problem("year table: the years " + std::to_string(header->start_year) + " to " + std::to_string(last_year) +
                " do not lie within 0 to 32767");
    else if (header->num_years > 0 && last_year > 9999)
        note("year table: its years run to " + std::to_string(last_year) + ", past four-digit years");
    const uint64_t rec = header->record_bytes();
    if (yt.size() < header->file_bytes())
        problem("year table: the file has " + std::to_string(yt.size()) + " bytes; its header asks for " +
                std::to_string(header->file_bytes()));
    else if (yt.size() > header->file_bytes())
        note("year table: " + std::to_string(yt.size() - header->file_bytes()) + " bytes follow the records its header counts");
    std::string r;
    uint32_t prev = 0;
    size_t bad = 0;
    long long repeated = 0, other_absent = 0;
    for (int k = 0; k < header->num_recs && bad < 20; ++k) {
        if (!yt.read(dk::fmt::kYearHeaderBytes + rec * static_cast<uint64_t>(k), rec, r)) break;
        const auto yr = dk::fmt::DecodeYearRecord(as_bytes(r), *header, 0);
        const dk::HitEntry e = yr->entry;
        std::string why;
        // The search takes the table's order as the hits' order, without sorting.
        if (k > 0 && e.RecordAddr < prev) ++bad, problem("year table: entry " + std::to_string(k) + " is not in ascending record order");
        else if (k > 0 && e.RecordAddr == prev) ++repeated;
        if (!record_ok(e.RecordAddr, e.RecordLen, why)) ++bad, problem("year table: entry " + std::to_string(k) + ": " + why);
        // The builder marks a year with "*" and leaves the others blank; any byte but "*"
        // means absent to the search.
        if (r.find_first_not_of("* ", sizeof(dk::HitEntry)) != std::string::npos) ++other_absent;
        prev = e.RecordAddr;
    }
    if (repeated) note("year table: " + std::to_string(repeated) + " entries repeat the record of the entry before them");
    if (other_absent)
        note("year table: " + std::to_string(other_absent) +
             " entries mark absent years with a byte other than a blank (read as absent)");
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
        if (located.status == dk::fmt::HelpTopic::Status::TooLong) note(who + "longer than 65535 bytes; the help viewer shows its first 65535");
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
        if (lines > 511) note(who + std::to_string(lines) + " lines; the help viewer shows 511");
        if (long_line) note(who + "a line has more than 77 visible characters; the help viewer cuts it");
    }
}

// The skip file is optional; one that is there must parse, since a search trusts it.
void Checker::load_skip_file() {
    skip_path_ = host_path(root_, dk::fmt::SkipFileName(cfg_.paths[0]));
    std::error_code ec;
    if (!std::filesystem::exists(skip_path_, ec)) return;
    auto bytes = read_whole_file(skip_path_);
    if (!bytes) {
        problem("skip file " + skip_path_ + ": cannot be read");
        return;
    }
    skip_bytes_ = std::move(*bytes);
    std::string why;
    skip_ = dk::fmt::SkipFile::Parse(as_bytes(skip_bytes_), files_[1].size(), &why);
    if (!skip_) {
        problem("skip file " + skip_path_ + ": " + why + " (delvekit-build skips writes it anew)");
        return;
    }
    report_.skip_lists = skip_->lists();
    for (uint32_t k = 0; k < skip_->lists(); ++k) skip_at_.emplace(skip_->stored(k).offset, k);
    skip_terms_.assign(skip_->lists(), "");
}

void Checker::name_skip_list(uint64_t offset, uint32_t count, const std::string& term) {
    const auto it = skip_at_.find(offset);
    if (it != skip_at_.end() && skip_->stored(it->second).count == count && skip_terms_[it->second].empty())
        skip_terms_[it->second] = term;
}

// Every list the skip file names must be what a search that skips through it assumes:
// inside the posting file, in order, its block starts those of its postings. Anything
// else makes searches miss hits.
void Checker::check_skip_file() {
    if (!skip_) return;
    const uint32_t block = skip_->block();
    uint64_t next_start = 0;
    for (uint32_t k = 0; k < skip_->lists(); ++k) {
        const auto s = skip_->stored(k);
        const std::string list = "skip file: the list of " + std::to_string(s.count) + " postings at " +
                                 std::to_string(s.offset) + (skip_terms_[k].empty() ? "" : " (" + skip_terms_[k] + ")");
        const uint64_t blocks = dk::fmt::SkipBlocks(s.count, block);
        if (k > 0 && s.offset <= skip_->stored(k - 1).offset) problem(list + ": its offset does not ascend from the list before it");
        if (s.first_start != next_start)
            problem(list + ": its block starts begin at entry " + std::to_string(s.first_start) + " instead of " +
                    std::to_string(next_start) + " (right after the list before it)");
        next_start = uint64_t{s.first_start} + blocks;
        if (s.count == 0) {
            problem(list + ": a list without postings");
            continue;
        }
        if (next_start > skip_->start_count()) {
            problem(list + ": its " + std::to_string(blocks) + " block starts pass the end of the file");
            continue;
        }
        const ListScan scan = scan_posting_list(files_[1], s.offset, s.count, block);
        if (scan.status == ListScan::Status::Unreadable) {
            problem(list + ": its postings pass the end of the posting file");
            continue;
        }
        if (scan.status == ListScan::Status::Unsorted) {
            problem(list + ": posting " + std::to_string(scan.first_unsorted) +
                    " sorts before the one ahead of it, so a search that skips through the list misses hits");
            continue;
        }
        for (uint32_t j = 0; j < blocks; ++j)
            if (const uint32_t stored = skip_->stored_start(s.first_start + j); stored != scan.block_starts[j]) {
                problem(list + ": block " + std::to_string(j) + " begins at record " + std::to_string(stored) +
                        " in the skip file but at record " + std::to_string(scan.block_starts[j]) + " in the postings");
                break;
            }
        if (skip_terms_[k].empty()) note(list + ": no term has this list (the search never asks for it)");
    }
    if (next_start < skip_->start_count())
        problem("skip file: " + std::to_string(skip_->start_count() - next_start) + " block starts follow the last list's");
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
    text_ = TextChecker(dk::fmt::TextFormOf(cfg_.commands));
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
    load_skip_file();
    for (size_t k = 0; k < cfg_.indexes.size(); ++k) check_index(k);
    check_skip_file();
    check_year_table();
    check_help();
    text_.report([this](const std::string& m) { problem(m); }, [this](const std::string& m) { note(m); });
    check_check_file();
    return report_;
}

// The check file is optional; one that is there must parse and match the files as they are
// now, since a search fails on a mismatch.
void Checker::check_check_file() {
    const std::string path = host_path(root_, dk::fmt::CheckFileName(cfg_.paths[0]));
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        note("no check file " + path + ": searches do not verify what they read (delvekit-build checksums writes it)");
        return;
    }
    const std::string again = " (delvekit-build checksums writes it anew)";
    const auto bytes = read_whole_file(path);
    if (!bytes) return problem("check file " + path + ": cannot be read");
    std::string why;
    const auto file = dk::fmt::CheckFile::Parse(as_bytes(*bytes), &why);
    if (!file) return problem("check file " + path + ": " + why + again);
    const auto now = check_parts(cfg_, root_, &why);
    if (!now) return problem("check file " + path + ": " + why);
    const char* names[] = {"the posting file", "the level-2 index file", "the level-3 index file", "the year table",
                           "the skip file"};
    static_assert(std::size(names) == dk::fmt::kCheckedFiles);
    // Each part of the file against the same part made now; every part made now must be there.
    std::vector<bool> matched(now->size(), false);
    for (uint32_t k = 0; k < file->parts(); ++k) {
        const dk::fmt::CheckPart stored = file->part(k);
        const std::string what = std::string("check file: ") + names[static_cast<uint32_t>(stored.file)];
        const auto same = std::find_if(now->begin(), now->end(), [&](const dk::fmt::CheckPartEntry& p) {
            return p.file == stored.file && p.offset == stored.offset && p.block == stored.block;
        });
        if (same == now->end()) {
            // The skip file is optional: a database without one is read without it.
            if (stored.file == dk::fmt::CheckedFile::SkipFile && !skip_) continue;
            problem(what + ": a part at byte " + std::to_string(stored.offset) + " that the database no longer has" + again);
            continue;
        }
        matched[static_cast<size_t>(same - now->begin())] = true;
        if (same->length != stored.length) {
            problem(what + ": the part at byte " + std::to_string(stored.offset) + " is " + std::to_string(same->length) +
                    " bytes long, not " + std::to_string(stored.length) + again);
            continue;
        }
        for (uint64_t j = 0; j < stored.blocks(); ++j) {
            if (same->crcs[static_cast<size_t>(j)] == stored.crc(j)) continue;
            problem(what + ": bytes " + std::to_string(stored.block_offset(j)) + " to " +
                    std::to_string(stored.block_offset(j) + stored.block_length(j) - 1) + " do not match");
            break;  // the first mismatch of a part is enough
        }
    }
    // A check file made before the skip file was covered still serves: the skip file is
    // used unverified (the program says so once).
    const bool made_before_skips_were_covered = !file->starting(dk::fmt::CheckedFile::SkipFile, 0);
    for (size_t k = 0; k < now->size(); ++k) {
        if (matched[k]) continue;
        if ((*now)[k].file == dk::fmt::CheckedFile::SkipFile && made_before_skips_were_covered) {
            note("check file " + path + ": does not cover the skip file, which searches then use unverified" + again);
            continue;
        }
        problem(std::string("check file: ") + names[static_cast<uint32_t>((*now)[k].file)] + ": the part at byte " +
                std::to_string((*now)[k].offset) + " is not in it" + again);
    }
}

}  // namespace

CheckReport check_database(const std::string& cfg_path, const std::string& root_dir) {
    return Checker(cfg_path, root_dir).run();
}

}  // namespace dkbuild

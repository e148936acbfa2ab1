// Reading a built database back: the configuration file by the program's rules, and
// bounds-checked access to terms, postings, records and the year table.
#include <cstring>
#include <filesystem>

#include "dkbuild.h"
#include "formats/config.h"
#include "formats/entries.h"
#include "formats/record.h"
#include "formats/yeartable.h"
#include "internal.h"
#include "platform/dosfs.h"

namespace dkbuild {
using namespace detail;

// Parses the file and copies the result field by field into the library's own DbConfig. Each
// failure returns nullopt, with the path put ahead of the reason; `error` may be null when the
// caller does not want the text.
std::optional<DbConfig> read_config(const std::string& cfg_path, std::string* error) {
    auto err = [&](const std::string& m) -> std::optional<DbConfig> {
        if (error) *error = cfg_path + ": " + m;
        return std::nullopt;
    };
    // One byte more than the format allows is enough to refuse it, as the program does.
    const auto bytes = read_whole_file(cfg_path, dk::fmt::kCfgMaxBytes + 1);
    if (!bytes) return err(plat::is_other_than_file(cfg_path) ? "is not a regular file" : "cannot be read");
    const dk::fmt::CfgParse parse = dk::fmt::ParseConfig(*bytes);
    if (!parse.ok()) return err(parse.error->text);
    const dk::fmt::CfgFile& f = parse.file;
    DbConfig cfg;
    cfg.paths = f.paths;
    cfg.help_path = f.help_path;
    cfg.other_path = f.other_path;
    cfg.title = f.title;
    cfg.declared_fields = f.declared_fields;
    cfg.declared_indexes = f.declared_indexes;
    cfg.declared_formats = f.declared_formats;
    for (const auto& ix : f.indexes)
        cfg.indexes.push_back({ix.name, ix.type, ix.blocks_plus_one, ix.top, ix.end, ix.lv3, ix.lv2,
                               ix.main, ix.data_field, ix.numbers});
    for (const auto& fl : f.fields) cfg.fields.push_back({fl.name, fl.length, fl.type});
    for (const auto& fm : f.formats) {
        CfgFormat out{fm.heading, {}};
        for (const auto& t : fm.triples) out.triples.push_back({t[0], t[1], t[2]});
        cfg.formats.push_back(std::move(out));
    }
    cfg.commands = f.commands;
    return cfg;
}

// The program's drive mapping: ".." never climbs above the drive's directory, and a path
// that a symbolic link leads outside it names nothing (an empty path, which no file has).
std::string host_path(const std::string& root_dir, const std::string& dos_path) {
    return plat::host_path_beneath(root_dir, dos_path).value_or(std::string());
}

namespace detail {

// The entries of an index, from its block counts: every block but the last holds `top` entries and
// the last holds `end`. With blocks_plus_one 4, top 100 and end 7 there are 3 blocks, so 2 * 100 +
// 7 = 207 entries. Zero or less in blocks_plus_one means an empty index; counts that cannot be
// right give nullopt, which is not the same as 0.
std::optional<long long> level2_entry_count(long blocks_plus_one, long top, long end) {
    if (blocks_plus_one <= 0) return 0;
    long n = blocks_plus_one - 1;
    // A blocks_plus_one of 1 with a nonzero `top` counts as one block, so its entries are just
    // `end`; with `top` 0 it is refused below.
    if (n == 0 && top != 0) n = 1;
    if (n < 1 || top < 1 || end < 0) return std::nullopt;
    return static_cast<long long>(n - 1) * top + end;
}

}  // namespace detail

// Loads the configuration and fixes the host path of each file, which the other methods then use
// by number: 0 is the help file, and 1 to 4 are cfg_.paths[0] to [3]. The members are replaced
// before the files are looked for, so a false return can leave the new configuration in place.
bool DbReader::open(const std::string& cfg_path, const std::string& root_dir, std::string* error) {
    auto cfg = read_config(cfg_path, error);
    if (!cfg) return false;
    cfg_ = *cfg;
    root_ = root_dir;
    for (int k = 0; k < 4; ++k) host_[static_cast<size_t>(k) + 1] = host_path(root_dir, cfg_.paths[static_cast<size_t>(k)]);
    host_[0] = host_path(root_dir, cfg_.help_path);
    // Starts at 1, so a missing help file does not stop the database from opening. A path that
    // host_path refused is empty here and fails the same test.
    for (int k = 1; k <= 4; ++k) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(host_[static_cast<size_t>(k)], ec)) {
            if (error) *error = "database file " + cfg_.paths[static_cast<size_t>(k) - 1] + " (" + host_[static_cast<size_t>(k)] + ") does not exist";
            return false;
        }
    }
    return true;
}

// A number out of range and a file that cannot be measured both give 0, so read_bytes then refuses
// everything but an empty range at offset 0.
uint64_t DbReader::file_size(int file) const {
    if (file < 0 || file > 4) return 0;
    std::error_code ec;
    const auto n = std::filesystem::file_size(host_[static_cast<size_t>(file)], ec);
    return ec ? 0 : n;
}

std::optional<std::string> DbReader::read_bytes(int file, uint64_t offset, uint64_t len) const {
    if (file < 0 || file > 4) return std::nullopt;
    // The offset is tested first so that the subtraction cannot wrap, and no sum of offset and
    // length is formed that could overflow. In a file of 100 bytes, offset 90 allows a length of
    // 10 but not 11. This also comes before the buffer is allocated, so a wild length from a
    // damaged entry costs no memory.
    if (offset > file_size(file) || len > file_size(file) - offset) return std::nullopt;
    FilePtr f = open_file(host_[static_cast<size_t>(file)], "rb");
    if (!f || std::fseek(f.get(), static_cast<long>(offset), SEEK_SET) != 0) return std::nullopt;
    std::string out(len, '\0');
    if (len && std::fread(out.data(), 1, len, f.get()) != len) return std::nullopt;
    return out;
}

// Reads all level-2 entries of the index in one piece from file 2, in file order. One entry that
// does not decode fails the whole call, so a caller never gets a partial list.
std::optional<std::vector<TermEntry>> DbReader::terms(size_t index) const {
    if (index >= cfg_.indexes.size()) return std::nullopt;
    const CfgIndex& ix = cfg_.indexes[index];
    const auto entries = level2_entry_count(ix.blocks_plus_one, ix.top, ix.end);
    if (!entries) return std::nullopt;
    const long long tot = *entries;
    const auto bytes = read_bytes(2, ix.lv2, static_cast<uint64_t>(tot) * dk::fmt::kLevel2EntryBytes);
    if (!bytes) return std::nullopt;
    const auto raw = as_bytes(*bytes);
    std::vector<TermEntry> out;
    out.reserve(static_cast<size_t>(tot));
    for (size_t k = 0; k < static_cast<size_t>(tot); ++k) {
        const auto e = dk::fmt::DecodeLevel2(raw, k);
        if (!e) return std::nullopt;
        out.push_back({std::string(dk::fmt::EntryTerm(*e)), e->Count, e->LV1Addr});
    }
    return out;
}

// A term's address counts from the start of its own index's postings, so `term` must come from
// terms() with the same `index`. The sum is made in 64 bits.
std::optional<std::vector<Posting>> DbReader::postings(size_t index, const TermEntry& term) const {
    if (index >= cfg_.indexes.size()) return std::nullopt;
    const uint64_t at = static_cast<uint64_t>(cfg_.indexes[index].main) + term.addr;
    const auto bytes = read_bytes(1, at, static_cast<uint64_t>(term.count) * dk::fmt::kHitEntryBytes);
    if (!bytes) return std::nullopt;
    const auto raw = as_bytes(*bytes);
    std::vector<Posting> out(term.count);
    for (size_t k = 0; k < out.size(); ++k) {
        const auto e = dk::fmt::DecodeHit(raw, k);
        if (!e) return std::nullopt;
        out[k] = {e->RecordAddr, e->WordPos, e->RecordLen};
    }
    return out;
}

// `addr` and `len` are those a posting carries. Fields come back in stored order as (number,
// bytes), and a record found damaged gives nothing rather than the fields that could be read.
std::optional<std::vector<std::pair<int, std::string>>> DbReader::record(uint32_t addr, uint16_t len) const {
    const auto bytes = read_bytes(4, addr, len);
    if (!bytes) return std::nullopt;
    // Every field number is kept, whether the configuration has the field or not.
    const dk::fmt::RecordLayout layout = dk::fmt::DecodeRecord(as_bytes(*bytes), size_t{1} << 16);
    if (layout.damaged()) return std::nullopt;
    std::vector<std::pair<int, std::string>> out;
    for (const auto& f : layout.fields) out.emplace_back(f.number, bytes->substr(f.offset, f.length));
    return out;
}

// The year file has no slot in host_: its name is derived from the help path and resolved on each
// call. A missing file gives nullopt, as a malformed one does.
std::optional<YearTable> DbReader::year_table() const {
    const auto bytes = read_whole_file(host_path(root_, dk::fmt::YearFileOf(cfg_.help_path)));
    if (!bytes) return std::nullopt;
    const auto raw = as_bytes(*bytes);
    const auto header = dk::fmt::DecodeYearHeader(raw);
    // The size must be exactly what the header implies, so a file cut short or with extra bytes is
    // refused before its records are decoded.
    if (!header || bytes->size() != header->file_bytes()) return std::nullopt;
    YearTable yt;
    yt.num_recs = header->num_recs;
    yt.num_years = header->num_years;
    yt.start_year = header->start_year;
    const auto records = raw.subspan(dk::fmt::kYearHeaderBytes);
    for (size_t k = 0; k < static_cast<size_t>(yt.num_recs); ++k) {
        const auto r = dk::fmt::DecodeYearRecord(records, *header, k);
        if (!r) return std::nullopt;
        // Each record adds one element to both lists, so entries[k] and flags[k] belong together.
        yt.entries.push_back({r->entry.RecordAddr, r->entry.WordPos, r->entry.RecordLen});
        yt.flags.emplace_back(r->flags.begin(), r->flags.end());
    }
    return yt;
}

}  // namespace dkbuild

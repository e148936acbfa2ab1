// The check file of a database, made from the database's own files (configuration, posting,
// level-2 and level-3 files, year table, skip file), so that one routine serves a fresh build and an
// existing database, and the checker compares a check file with what it would be now.
#include <algorithm>
#include <functional>
#include <tuple>

#include "dkbuild.h"
#include "formats/checkfile.h"
#include "formats/config.h"
#include "formats/entries.h"
#include "formats/yeartable.h"
#include "internal.h"

namespace dkbuild {

namespace {

using namespace detail;
using dk::fmt::CheckedFile;
using dk::fmt::CheckPartEntry;

// A stretch of a file given to a part in pieces of whole blocks (1 MiB and more at a time).
bool AddStretch(InputFile& file, CheckPartEntry& part, uint64_t offset, uint64_t length) {
    const uint64_t piece = std::max<uint64_t>(part.block, uint64_t{1} << 20) / part.block * part.block;
    std::string buf;
    for (uint64_t done = 0; done < length;) {
        const uint64_t n = std::min(piece, length - done);
        if (!file.read(offset + done, n, buf)) return false;
        part.add(as_bytes(buf));
        done += n;
    }
    return true;
}

std::string skip_path_of(const DbConfig& cfg, const std::string& root_dir) {
    return host_path(root_dir, dk::fmt::SkipFileName(cfg.paths[0]));
}

std::string check_path_of(const DbConfig& cfg, const std::string& root_dir) {
    return host_path(root_dir, dk::fmt::CheckFileName(cfg.paths[0]));
}

bool is_skip_part(const CheckPartEntry& p) { return p.file == CheckedFile::SkipFile; }

}  // namespace

bool add_skip_check_part(const DbConfig& cfg, const std::string& root_dir, std::vector<dk::fmt::CheckPartEntry>& parts,
                         std::string* error) {
    InputFile skips;
    if (!skips.open(skip_path_of(cfg, root_dir))) return true;  // no skip file: nothing to cover
    CheckPartEntry part(CheckedFile::SkipFile, dk::fmt::kCheckSkipBlock, 0);
    if (!AddStretch(skips, part, 0, skips.size())) {
        if (error) *error = "the skip file " + skip_path_of(cfg, root_dir) + " cannot be read";
        return false;
    }
    parts.push_back(std::move(part));
    return true;
}

std::optional<std::vector<dk::fmt::CheckPartEntry>> check_parts(const DbConfig& cfg, const std::string& root_dir,
                                                                 std::string* error, CheckCover cover) {
    const auto fail = [error](const std::string& why) -> std::optional<std::vector<CheckPartEntry>> {
        if (error) *error = why;
        return std::nullopt;
    };
    InputFile postings, level2, level3;
    for (auto [file, slot, what] : {std::tuple{&postings, 0, "posting file"}, std::tuple{&level2, 1, "level-2 index file"},
                                    std::tuple{&level3, 2, "level-3 index file"}}) {
        const std::string host = host_path(root_dir, cfg.paths[static_cast<size_t>(slot)]);
        if (!file->open(host)) return fail(std::string("the ") + what + " " + host + " cannot be read");
    }
    std::vector<CheckPartEntry> parts;
    parts.emplace_back(CheckedFile::Postings, dk::fmt::kCheckPostingBlock, 0);
    if (!AddStretch(postings, parts.back(), 0, postings.size())) return fail("the posting file cannot be read");
    // Each index's term blocks (whole blocks of its part) and its directory records (one block).
    for (const CfgIndex& ix : cfg.indexes) {
        const auto entries = level2_entry_count(ix.blocks_plus_one, ix.top, ix.end);
        const long blocks = ix.blocks_plus_one - 1;
        if (!entries || *entries <= 0 || blocks < 1) continue;  // an index the program does not use, or refuses
        const uint64_t per_block = blocks == 1 ? static_cast<uint64_t>(ix.end) : static_cast<uint64_t>(ix.top);
        const uint64_t lv2_bytes = static_cast<uint64_t>(*entries) * dk::fmt::kLevel2EntryBytes;
        const uint64_t lv3_bytes = static_cast<uint64_t>(blocks + 1) * dk::fmt::kLevel3EntryBytes;
        if (per_block == 0 || uint64_t{ix.lv2} + lv2_bytes > level2.size() || uint64_t{ix.lv3} + lv3_bytes > level3.size())
            continue;  // passes its file: the program says so when the index is opened
        CheckPartEntry terms(CheckedFile::Level2, static_cast<uint32_t>(per_block * dk::fmt::kLevel2EntryBytes), ix.lv2);
        CheckPartEntry directory(CheckedFile::Level3, static_cast<uint32_t>(lv3_bytes), ix.lv3);
        if (!AddStretch(level2, terms, ix.lv2, lv2_bytes) || !AddStretch(level3, directory, ix.lv3, lv3_bytes))
            return fail("index \"" + ix.name + "\" cannot be read");
        parts.push_back(std::move(terms));
        parts.push_back(std::move(directory));
    }
    // The year table: its header as one block (read alone before its records), its records.
    InputFile years;
    if (years.open(host_path(root_dir, dk::fmt::YearFileOf(cfg.help_path)))) {
        const uint64_t size = years.size();
        const uint64_t head = std::min<uint64_t>(size, dk::fmt::kYearHeaderBytes);
        parts.emplace_back(CheckedFile::YearTable, static_cast<uint32_t>(std::max<uint64_t>(head, 1)), 0);
        if (!AddStretch(years, parts.back(), 0, head)) return fail("the year table cannot be read");
        if (size > head) {
            parts.emplace_back(CheckedFile::YearTable, dk::fmt::kCheckYearBlock, head);
            if (!AddStretch(years, parts.back(), head, size - head)) return fail("the year table cannot be read");
        }
    }
    if (cover == CheckCover::All && !add_skip_check_part(cfg, root_dir, parts, error)) return std::nullopt;
    return parts;
}

ChecksumResult write_check_file(const std::string& cfg_path, const std::string& root_dir,
                                const std::function<bool()>& skip_file_written) {
    ChecksumResult r;
    const auto cfg = read_config(cfg_path, &r.error);
    if (!cfg) return r;
    r.path = check_path_of(*cfg, root_dir);
    auto parts = check_parts(*cfg, root_dir, &r.error, CheckCover::AllButSkipFile);
    if (!parts) return r;
    if (skip_file_written && !skip_file_written()) {
        r.error = "the skip file was not written";
        return r;
    }
    if (!add_skip_check_part(*cfg, root_dir, *parts, &r.error)) return r;
    if (!replace_file(r.path, dk::fmt::EncodeCheckFile(*parts), r.error)) return r;
    r.parts = static_cast<long long>(parts->size());
    r.ok = true;
    return r;
}

ChecksumResult update_check_file_skip_part(const std::string& cfg_path, const std::string& root_dir) {
    ChecksumResult r;
    const auto cfg = read_config(cfg_path, &r.error);
    if (!cfg) return r;
    r.path = check_path_of(*cfg, root_dir);
    const auto bytes = read_whole_file(r.path);
    if (!bytes) {
        r.ok = true;  // no check file: nothing to keep in step
        return r;
    }
    std::string why;
    const auto file = dk::fmt::CheckFile::Parse(as_bytes(*bytes), &why);
    if (!file) {
        r.error = "the check file " + r.path + " is damaged (" + why + "): delvekit-build checksums writes it anew";
        return r;
    }
    // Every part as it is, but the skip file's, made anew from the skip file now.
    std::vector<CheckPartEntry> parts;
    for (uint32_t k = 0; k < file->parts(); ++k) {
        const dk::fmt::CheckPart p = file->part(k);
        CheckPartEntry kept(p.file, p.block, p.offset);
        kept.length = p.length;
        for (uint64_t j = 0; j < p.blocks(); ++j) kept.crcs.push_back(p.crc(j));
        if (!is_skip_part(kept)) parts.push_back(std::move(kept));
    }
    if (!add_skip_check_part(*cfg, root_dir, parts, &r.error)) return r;
    if (!replace_file(r.path, dk::fmt::EncodeCheckFile(parts), r.error)) return r;
    r.parts = static_cast<long long>(parts.size());
    r.ok = true;
    return r;
}

}  // namespace dkbuild

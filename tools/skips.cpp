// The skip file of a database, made from the database's own files (configuration, level-2
// entries, postings), so that one routine serves a fresh build and an existing database.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <tuple>

#include "dkbuild.h"
#include "formats/entries.h"
#include "formats/skipfile.h"
#include "internal.h"

namespace dkbuild {

namespace detail {

ListScan scan_posting_list(InputFile& postings, uint64_t offset, uint32_t count, uint32_t block) {
    constexpr uint32_t kChunk = 8192;  // postings per read (64 KB)
    ListScan scan;
    const uint64_t bytes = uint64_t{count} * dk::fmt::kHitEntryBytes;
    if (block == 0 || offset > postings.size() || bytes > postings.size() - offset) {
        scan.status = ListScan::Status::Unreadable;
        return scan;
    }
    scan.block_starts.reserve(static_cast<size_t>(dk::fmt::SkipBlocks(count, block)));
    std::string buf;
    uint64_t prev = 0;
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kChunk, count - done);
        if (!postings.read(offset + uint64_t{done} * dk::fmt::kHitEntryBytes, uint64_t{n} * dk::fmt::kHitEntryBytes, buf)) {
            scan.status = ListScan::Status::Unreadable;
            scan.block_starts.clear();
            return scan;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const dk::HitEntry e = *dk::fmt::DecodeHit(as_bytes(buf), i);
            const uint32_t k = done + i;
            const uint64_t key = dk::fmt::PostingOrderKey(e);
            if (k > 0 && key < prev) {
                scan.status = ListScan::Status::Unsorted;
                scan.first_unsorted = k;
                scan.block_starts.clear();
                return scan;
            }
            prev = key;
            if (k % block == 0) scan.block_starts.push_back(e.RecordAddr);
        }
        done += n;
    }
    return scan;
}

// Writes bytes to path through a temporary file beside it, so that a reader sees the old
// file or the new one, never a part.
bool replace_file(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string tmp = path + ".tmp";
    FilePtr f = open_file(tmp, "wb");
    if (!f) {
        error = "cannot create " + tmp;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() && std::fflush(f.get()) == 0;
    ok = std::fclose(f.release()) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        error = "cannot write " + path + " (is the disk full?)";
        return false;
    }
    return true;
}


}  // namespace detail

namespace {

using namespace detail;

// A list the skip file may name: where it is and the term it belongs to (for messages).
struct LongList {
    uint64_t offset;
    uint32_t count;
    std::string who;
};

// The terms of one index with at least min_postings postings, its level-2 entries read a
// chunk at a time. False with r.error when they cannot be read.
bool long_lists_of(InputFile& level2, const CfgIndex& ix, uint32_t min_postings, std::vector<LongList>& out,
                   SkipResult& r) {
    constexpr long long kChunk = 4096;  // entries per read (128 KB)
    const std::string who = "index \"" + ix.name + "\"";
    const auto entries = level2_entry_count(ix.blocks_plus_one, ix.top, ix.end);
    if (!entries) {
        r.error = who + ": its block counts are invalid (delvekit-build check tells why)";
        return false;
    }
    std::string buf;
    for (long long done = 0; done < *entries;) {
        const long long n = std::min(kChunk, *entries - done);
        if (!level2.read(ix.lv2 + static_cast<uint64_t>(done) * dk::fmt::kLevel2EntryBytes,
                         static_cast<uint64_t>(n) * dk::fmt::kLevel2EntryBytes, buf)) {
            r.error = who + ": its level-2 entries pass the end of the level-2 file (delvekit-build check tells why)";
            return false;
        }
        for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
            const dk::LV2Struct e = *dk::fmt::DecodeLevel2(as_bytes(buf), k);
            if (e.Count >= min_postings && e.Count > 0)
                out.push_back({uint64_t{ix.main} + e.LV1Addr, e.Count,
                               who + ", term " + show_term(std::string(dk::fmt::EntryTerm(e)))});
        }
        done += n;
    }
    return true;
}

// Every term of every index with at least min_postings postings, ascending by offset,
// each offset once (indexes may share lists).
bool long_lists(const DbConfig& cfg, InputFile& level2, uint32_t min_postings, std::vector<LongList>& out,
                SkipResult& r) {
    for (const CfgIndex& ix : cfg.indexes)
        if (!long_lists_of(level2, ix, min_postings, out, r)) return false;
    // Longest first at one offset: that one is kept.
    std::stable_sort(out.begin(), out.end(), [](const LongList& a, const LongList& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.count > b.count;
    });
    std::vector<LongList> unique;
    for (LongList& l : out) {
        if (!unique.empty() && unique.back().offset == l.offset) {
            if (unique.back().count != l.count)
                r.left_out.push_back(l.who + " (" + std::to_string(l.count) + " postings at " + std::to_string(l.offset) +
                                     "): a longer list begins at the same offset; the file names one list per offset");
            continue;
        }
        unique.push_back(std::move(l));
    }
    out = std::move(unique);
    return true;
}

// Scans the lists on several threads (each with the posting file open on its own), taking
// them in turn from a shared counter; scans[k] is the scan of lists[k]. False when the file
// cannot be opened.
bool scan_lists(const std::string& postings_path, const std::vector<LongList>& lists, uint32_t block,
                std::vector<ListScan>& scans) {
    constexpr size_t kMaxThreads = 8;
    scans.assign(lists.size(), {});
    const size_t threads = std::min({kMaxThreads, std::max<size_t>(std::thread::hardware_concurrency(), 1), lists.size()});
    std::atomic<size_t> next{0};
    std::atomic<bool> opened{true};
    auto scan_some = [&] {
        InputFile postings;
        if (!postings.open(postings_path)) {
            opened = false;
            return;
        }
        for (size_t k = next++; k < lists.size(); k = next++)
            scans[k] = scan_posting_list(postings, lists[k].offset, lists[k].count, block);
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(scan_some);
    scan_some();
    for (auto& t : pool) t.join();
    return opened;
}

}  // namespace

SkipResult write_skip_file(const std::string& cfg_path, const std::string& root_dir, uint32_t min_postings,
                           uint32_t block) {
    SkipResult r = write_skip_file_alone(cfg_path, root_dir, min_postings, block);
    if (!r.ok) return r;
    // The check file covers the skip file: its part for it follows the new file.
    const ChecksumResult c = update_check_file_skip_part(cfg_path, root_dir);
    if (!c.ok) {
        r.ok = false;
        r.error = c.error;
    }
    return r;
}

SkipResult write_skip_file_alone(const std::string& cfg_path, const std::string& root_dir, uint32_t min_postings,
                                 uint32_t block) {
    SkipResult r;
    if (block < 2) {
        r.error = "a skip block holds at least 2 postings";
        return r;
    }
    const auto cfg = read_config(cfg_path, &r.error);
    if (!cfg) return r;
    InputFile postings, level2;
    for (auto [file, slot, what] : {std::tuple{&postings, 0, "posting file"}, std::tuple{&level2, 1, "level-2 index file"}}) {
        const std::string host = host_path(root_dir, cfg->paths[static_cast<size_t>(slot)]);
        if (!file->open(host)) {
            r.error = std::string("the ") + what + " " + host + " cannot be read";
            return r;
        }
    }
    r.path = host_path(root_dir, dk::fmt::SkipFileName(cfg->paths[0]));
    std::vector<LongList> candidates;
    if (!long_lists(*cfg, level2, min_postings, candidates, r)) return r;
    std::vector<ListScan> scans;
    if (!scan_lists(host_path(root_dir, cfg->paths[0]), candidates, block, scans)) {
        r.error = "the posting file " + host_path(root_dir, cfg->paths[0]) + " cannot be read";
        return r;
    }
    std::vector<dk::fmt::SkipListEntry> lists;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const LongList& l = candidates[k];
        ListScan& scan = scans[k];
        const std::string where = l.who + " (" + std::to_string(l.count) + " postings at " + std::to_string(l.offset) + ")";
        if (scan.status == ListScan::Status::Unreadable)
            r.left_out.push_back(where + ": the postings pass the end of the posting file");
        else if (scan.status == ListScan::Status::Unsorted)
            r.left_out.push_back(where + ": posting " + std::to_string(scan.first_unsorted) +
                                 " sorts before the one ahead of it, so the list is read whole");
        else
            lists.push_back({l.offset, l.count, std::move(scan.block_starts)});
    }
    if (!replace_file(r.path, dk::fmt::EncodeSkipFile(postings.size(), block, lists), r.error)) return r;
    r.lists = static_cast<long long>(lists.size());
    r.ok = true;
    return r;
}

}  // namespace dkbuild

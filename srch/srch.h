// Search execution over the posting lists. The engine draws nothing: it reports through a
// SearchReport that its caller supplies (the main menu on the screen, delvekit-search on
// standard error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dk {

// What a running search tells its caller. Every member has a do-nothing default, so a
// caller overrides only what it shows.
//
// poll() is the caller's hook into a long search: the engine calls it at least once per
// block of work (each block of postings read, sorted or merged, each block of a hit file
// read or written, each block of the year table), that is every few milliseconds. The
// caller uses it to keep its display alive (the main menu presents the screen about every
// 100 ms) and to cancel: when poll() returns false the search stops at once, deletes its
// temporary hit files ("leftside.gbg", "riteside.gbg", "hits.gbg", "merged.txt"), calls
// cancelled() and returns kSearchCancelled. poll() must not draw over the work area nor
// throw; a caller that learns of Ctrl-C inside poll() (for instance from the platform's
// ProgramExit) keeps that in mind, returns false, and acts on it after the search returns.
class SearchReport {
public:
    virtual ~SearchReport() = default;
    // The status text of the search: " ** SEARCHING ** ", " *** SORTING *** ",
    // " *** MERGING *** " (17 characters each).
    virtual void status(std::string_view /*text*/) {}
    // Search set s (from 0) is being gathered (running) or has been combined (not running).
    virtual void active_set(int /*s*/, bool /*running*/) {}
    // A problem that does not stop the search (the year table missing or damaged).
    virtual void notice(const std::string& /*text*/) {}
    // A damaged file that the search read around (the year table): its result may lack
    // hits. The program shows it as a notice; the batch tool fails the search.
    virtual void damaged(const std::string& text) { notice(text); }
    // The database has no check file, so what the search reads is not verified: said once
    // for each posting file opened. Both programs show it as a notice; by default nothing.
    virtual void unverified(const std::string& /*text*/) {}
    // The free-space check failed: the drive lacks `needed` bytes; the search returns -1.
    virtual void no_space(int32_t /*needed*/) {}
    // The search failed (a file operation, a damaged posting list, memory). Called once,
    // after the temporary files have been deleted; the search then returns kSearchFailed.
    virtual void failure(const std::string& /*text*/) {}
    // The caller cancelled through poll(); the temporary files have been deleted.
    virtual void cancelled() {}
    // The search has ended, whatever its result: the status text can be cleared.
    virtual void finished() {}
    virtual bool poll() { return true; }
};

// How a search is run.
struct SearchOptions {
    // Each set's sorted hits keep only the first entry (in sorted order) of every record:
    // the merges and the final removal of repeats give the same result from them, with far
    // less to read and write. Off, every posting goes through every merge.
    bool first_per_record = true;
    // The memory a search held in memory may use: the process's private resident bytes (its
    // heap and stacks as the system counts them: lists, buffers, the allocator's free
    // blocks) may pass what they were at the process's first search by this much (128 MiB).
    // A query that would need more runs through the temporary hit files, set by set; so
    // does every query when memory_entries is 0. Either way the result, "leftside.gbg" and
    // the hit buffer are the same. memory_bytes 0: no limit on bytes.
    size_t memory_bytes = size_t{128} << 20;
    // Entries that the sets' lists may hold in memory together, besides (unlimited by
    // default; the tests set a few thousand to take the paths of a full budget).
    size_t memory_entries = SIZE_MAX / 2;
    // Threads that read, sort and merge long lists together; 0: as many as the machine
    // has, at most 12.
    unsigned threads = 0;
    // Entries a thread takes at least when a list is read or sorted in parts (shorter
    // lists are read and sorted on one thread).
    size_t part_postings = size_t{1} << 16;
    // A list that the database's skip file names and that has this many times more postings
    // than the records to be looked up in it (an AND or NOT beside a short list) is
    // probed block by block instead of read whole; 0: never.
    uint64_t probe_ratio = 512;
    // The result written as "leftside.gbg" and its first entries to the hit buffer. Off (a
    // caller that needs only the count), a search held in memory writes neither; one
    // through the hit files still leaves its result file.
    bool write_result = true;
};

// Runs the whole query; the number of distinct hit records, -1 when there is not enough
// disk space, kSearchFailed when a file operation, a damaged posting or memory failed,
// kSearchCancelled when poll() asked to stop. A failed or cancelled search has set Hits
// to 0 and emptied HitBuffer.
int32_t ExecuteSearch(SearchReport& report, const SearchOptions& options = {});
constexpr int32_t kSearchFailed = -2;
constexpr int32_t kSearchCancelled = -3;

// The hit buffer holds at most this many entries of the result.
constexpr size_t kHitBufferEntries = 24000;

// Appends the sorted runs of the first `type` work buffers (0 to 3) to the temporary file
// as one run.
void BufMerge(int type);
// Removes repeats of a record from "leftside.gbg" and loads the first entries into
// HitBuffer; the number of entries left.
int32_t RemoveDups();
// Gather the hits of an adjacency or year-range set into the temporary file that
// MAKE_TEMP opened, as sorted runs; the number of hits, or -1 from SearchYearTable when
// the year table cannot be opened.
int32_t AdjacencySearch(int s_num);
int32_t SearchYearTable(int s_num);

}  // namespace dk

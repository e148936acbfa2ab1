// Module-internal state and helpers of SRCH: the work buffers of a search, the report and
// options of the running search, posting reads.
#pragma once

#include <array>
#include <string>

#include "sorthits/hitio.h"
#include "srch/srch.h"

namespace dk::srch {

inline constexpr const char* kSearching = " ** SEARCHING ** ";
inline constexpr const char* kSorting = " *** SORTING *** ";
inline constexpr const char* kMerging = " *** MERGING *** ";

// The four work buffers (PntBuff) of a search and how many entries each holds. They
// exist while a WorkSession lives.
struct WorkArea {
    std::array<hitio::Block, 4> buf;
    std::array<size_t, 4> fill{};
    hitio::Block staging;  // postings as read, before they go into a block
    int64_t record_file_size = -1;  // every hit's record must lie inside the record file
};
WorkArea& Work();

class WorkSession {
public:
    WorkSession();
    ~WorkSession();
    WorkSession(const WorkSession&) = delete;
    WorkSession& operator=(const WorkSession&) = delete;
};

// The report and the options of the running search (a report that shows nothing and the
// default options outside a search).
SearchReport& Report();
const SearchOptions& Options();
// Makes a report and options those of the running search while it lives.
class RunScope {
public:
    RunScope(SearchReport& report, const SearchOptions& options);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

// The status text of the search, through the report.
void ShowStatus(const char* text);
// A problem that does not stop the search, through the report.
void ShowNotice(const std::string& text);

// Reads n postings at byte offset of the posting file; a short read, or a posting whose
// record does not lie inside the record file, fails the search.
void ReadPostings(int64_t offset, HitEntry* dst, size_t n, int s_num);
// True when every entry's record (RecordAddr, RecordLen bytes) lies inside the record file.
bool RecordsInsideRecordFile(const HitEntry* e, size_t n);

// Sorts the first n entries of work buffer 0 and appends them to the temporary file as a
// run (the output of the adjacency and year-table searches).
void FlushOutputRun(size_t n);

}  // namespace dk::srch

// Module-internal state and helpers of SRCH: the work buffers of a search, the status
// field, posting reads.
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
};
WorkArea& Work();

class WorkSession {
public:
    WorkSession();
    ~WorkSession();
    WorkSession(const WorkSession&) = delete;
    WorkSession& operator=(const WorkSession&) = delete;
};

// Writes a text into the status field (page 0, row 20, column 32, blinking Color8).
void ShowStatus(const char* text);
// A message on page 0, row 21, column 20 in Color11 with a beep, kept in SearchNotices.
void ShowNotice(const std::string& text);

// Reads n postings at byte offset of the posting file; a short read fails the search.
void ReadPostings(int64_t offset, HitEntry* dst, size_t n, int s_num);

// Sorts the first n entries of work buffer 0 and appends them to the temporary file as a
// run (the output of the adjacency and year-table searches).
void FlushOutputRun(size_t n);

}  // namespace dk::srch

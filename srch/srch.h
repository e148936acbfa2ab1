// Search execution over the posting lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dk {

// Runs the whole query; the number of distinct hit records, or -1 when there is not
// enough disk space, or kSearchFailed when a file operation or memory failed. A failed
// search has already been reported (on the screen, or in SearchFailureText() when
// SearchReportsOnScreen is false) and has set Hits to 0.
int32_t ExecuteSearch();
constexpr int32_t kSearchFailed = -2;

// The hit buffer holds at most this many entries of the result.
constexpr size_t kHitBufferEntries = 24000;

// true (the program): a failure is shown on row 0 with a key wait. false (batch use):
// nothing waits for a key and the caller prints SearchFailureText() and SearchNotices().
extern bool SearchReportsOnScreen;
// The message of the last failed search; empty after a search that did not fail.
const std::string& SearchFailureText();
// Messages of the last search that did not stop it (year table missing or damaged).
const std::vector<std::string>& SearchNotices();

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

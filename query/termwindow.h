// The term window: one index's level-3 directory in LV1Info and two consecutive level-2
// blocks in LV2Info, with the position of the current term. Every read of an index file
// goes through ReadTermEntries or the directory read of OpenTermWindow, one seek and one
// read each; movement inside the two blocks held reads nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "delvekit.h"

namespace dk {

struct TermWindow {
    int ndx = -1;              // the index open in the window
    char type = '3';           // its Type
    int32_t num_blocks = 0;    // n
    int32_t top = 0;           // LV2TopBlkSize
    int32_t end = 0;           // LV2EndBlkSize
    int32_t tot_terms = 0;     // (n - 1) * top + end
    int32_t terms_in_mem = 0;  // valid entries of LV2Info
    int32_t termnum = 0;       // the current term's entry in LV2Info
    int32_t cur_term = 0;      // the current term's number in the index
    int64_t lv2_size = 0;      // sizes of the level-2 and posting files, taken at opening
    int64_t postings_size = 0;
    std::string problem;       // why the last operation failed, shown to the user
};
extern TermWindow TW;

enum class Locate { Found, Beyond, Failed };
enum class Step { Moved, Stayed, Failed };

// Checks the index's shape against its files, reads the directory (one read) and blocks
// 0 and 1 (one read). False with TW.problem set when the index is damaged or unreadable.
[[nodiscard]] bool OpenTermWindow(int ndx);
// Makes the first term at or after the text current (text and numeric indexes; any other
// type goes to the first term). Beyond: the text lies after the last term, nothing changed.
[[nodiscard]] Locate LocateTerm(std::string_view text);
[[nodiscard]] Step StepTermDown();
[[nodiscard]] Step StepTermUp();
// Holds the last one or two blocks and makes the index's last term current.
[[nodiscard]] bool GoToLastTerm();
// The index's first and last level-2 entries, one read each; the window is left as it is.
[[nodiscard]] bool ReadFirstTerm(LV2Struct& out);
[[nodiscard]] bool ReadLastTerm(LV2Struct& out);

// The five kinds of search set (single term, range, at or above, at or below, adjacency).
enum class SetKind { Single, Range, AtOrAbove, AtOrBelow, Adjacency };
// Fills s as the term browser does for the index open in the window: x is the term chosen
// last, pending the first term of a range or an adjacency pair; a range's terms go in
// posting order, an at-or-above set runs to the index's last term and an at-or-below set
// from its first (one read each). False when that read fails (TW.problem says why).
[[nodiscard]] bool MakeSearchSet(SetKind kind, const LV2Struct& x, const LV2Struct& pending, int opnum,
                                 int adj_dist, SearchSetData& s);

// A set that selects nothing for index ndx: no postings, and an ordinary single-term set,
// so that the search reads none (a year-table range would read the table). term: what was
// asked for, shown in the query panel.
void MakeEmptySet(int ndx, const std::string& term, int opnum, SearchSetData& s);

// The farthest an adjacency pair's second term may lie from its first, in words.
inline constexpr int kMaxAdjDistance = 9;

// Compares a stored term with typed text (in capitals): <0, 0 or >0 as the term lies
// before, at or after it. Text terms compare by their first text.size() bytes (unsigned),
// numeric terms by value.
int CompareTerm(std::string_view term, std::string_view text);

// Reads count level-2 entries at byte offset addr of the level-2 file into out, after
// checking that they lie inside the file, that every term ends inside its 24 bytes and
// that every term's postings lie inside the posting file. One seek and one read.
[[nodiscard]] bool ReadTermEntries(uint32_t addr, int32_t count, LV2Struct* out);

// Reads of the index files since the start of the process: directory reads of the
// level-3 file and reads of level-2 entries (a block, a pair of blocks or one entry).
struct IndexReads {
    uint64_t directory = 0;
    uint64_t blocks = 0;
};
IndexReads TermWindowReads();
void CountDirectoryRead();

// Text of a level-2 entry or directory record, up to its terminating zero.
std::string_view TermText(const char* term, size_t size);

}  // namespace dk

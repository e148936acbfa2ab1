// The context of the running search that every step of SRCH shares: its report and
// options, its work buffers, where the adjacency and year-table searches put their hits,
// the free-space check. Both ways of running a query (through the hit files, in memory)
// build on it; neither on the other.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "sorthits/hitio.h"
#include "srch/srch.h"

namespace dk::srch {

inline constexpr const char* kSearching = " ** SEARCHING ** ";
inline constexpr const char* kSorting = " *** SORTING *** ";
inline constexpr const char* kMerging = " *** MERGING *** ";

// The four work buffers (PntBuff) of a search and how many entries each holds. They
// exist while a WorkSession lives, each made when the search first uses it (a search in
// memory may need none); only the search's own thread uses them.
class WorkArea {
public:
    hitio::Block& buf(size_t i);  // i < 4: one sort block
    hitio::Block& staging();      // postings as read, before they go into a block
    void release();
    std::array<size_t, 4> fill{};

private:
    std::array<hitio::Block, 4> buf_;
    hitio::Block staging_;
};
WorkArea& Work();

// The work buffers and the posting reader made ready for one search (the reader fails the
// search when the record file is not open), the buffers released when it ends.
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
// A damaged file that the search read around, through the report.
void ShowDamaged(const std::string& text);

// Where the adjacency and year-table searches put their hits: a run of the temporary file
// (each run sorted, then merged in; the default), or a list in memory.
class RunOutput {
public:
    virtual ~RunOutput() = default;
    virtual void emit(std::span<HitEntry> run) = 0;
    // An output that can take back what it received since a mark.
    [[nodiscard]] virtual bool can_rewind() const { return false; }
    virtual size_t mark() { return 0; }
    virtual void rewind(size_t /*mark*/) {}
};
RunOutput& Output();
class OutputScope {
public:
    explicit OutputScope(RunOutput& out);
    ~OutputScope();
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;

private:
    RunOutput* saved_;
};
// Hands the first n entries of work buffer 0 to the output (the output of the adjacency
// and year-table searches).
void FlushOutputRun(size_t n);

// The free-space check of the current drive for `needed` bytes (the report hears of a
// lack); the bytes a query needs: 16 per posting of all its sets.
bool EnoughSpace(int32_t needed);
int32_t SpaceNeeded();
// A range on the year-table index, searched through the year table.
bool IsYearTableSet(const SearchSetData& set);

}  // namespace dk::srch

// The running search's shared context: report, options, work buffers, the output of the
// adjacency and year-table searches, the free-space check.
#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

#include "srch/srch_internal.h"

namespace dk::srch {

// 16 bytes of temporary files per posting of the whole query, as a 32-bit request
// (a larger need asks for the most that can be asked).
int32_t SpaceNeeded() {
    int64_t postings = 0;
    for (int s = 0; s < NumSets; ++s) postings += std::max<int32_t>(SearchSet[s].Count, 0);
    return static_cast<int32_t>(std::min<int64_t>(16 * postings, std::numeric_limits<int32_t>::max()));
}

// The free-space check of the current drive: the beep and the message are the caller's.
bool EnoughSpace(int32_t needed) {
    const auto free_bytes = plat::disk_free(plat::current_dos_dir());
    if (free_bytes && static_cast<int64_t>(needed) <= static_cast<int64_t>(*free_bytes)) return true;
    Report().no_space(needed);
    return false;
}

namespace {

bool IsYearTableIndex(const std::string& name) {
    constexpr std::string_view kYear = "year_table";
    if (name.size() < kYear.size()) return false;
    for (size_t i = 0; i < kYear.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kYear[i]) return false;
    return true;
}

}  // namespace

bool IsYearTableSet(const SearchSetData& set) { return IsYearTableIndex(set.IndexName) && set.SearchType >= 10; }

namespace {
// The temporary file's runs: each sorted, then merged in.
class FileOutput final : public RunOutput {
public:
    void emit(std::span<HitEntry> run) override {
        WorkArea& w = Work();
        QWIKSORT(run, w.buf(3).span());
        MERGE_BUFFERS(run, {}, {}, w.buf(3).span(), Options().first_per_record);
    }
};
FileOutput file_output;
RunOutput* run_output = &file_output;
}  // namespace

RunOutput& Output() { return *run_output; }
OutputScope::OutputScope(RunOutput& out) : saved_(run_output) { run_output = &out; }
OutputScope::~OutputScope() { run_output = saved_; }

void FlushOutputRun(size_t n) { Output().emit({Work().buf(0).data(), n}); }

namespace {
SearchReport quiet_report;
const SearchOptions default_options;
SearchReport* run_report = &quiet_report;
const SearchOptions* run_options = &default_options;
}  // namespace

SearchReport& Report() { return *run_report; }
const SearchOptions& Options() { return *run_options; }

RunScope::RunScope(SearchReport& report, const SearchOptions& options) {
    run_report = &report;
    run_options = &options;
}
RunScope::~RunScope() {
    run_report = &quiet_report;
    run_options = &default_options;
}

void ShowStatus(const char* text) { Report().status(text); }

void ShowNotice(const std::string& text) { Report().notice(text); }

void ShowDamaged(const std::string& text) { Report().damaged(text); }

WorkArea& Work() {
    static WorkArea work;
    return work;
}

hitio::Block& WorkArea::buf(size_t i) {
    hitio::Block& b = buf_.at(i);
    if (b.empty()) b = hitio::Block(sort_limits().block_entries);
    return b;
}

hitio::Block& WorkArea::staging() {
    if (staging_.empty()) staging_ = hitio::Block(std::min(sort_limits().block_entries, kReadChunk));
    return staging_;
}

void WorkArea::release() {
    for (auto& b : buf_) b = hitio::Block();
    staging_ = hitio::Block();
    fill = {};
}

WorkSession::WorkSession() {
    Work().release();
    Postings().begin_search();
}

WorkSession::~WorkSession() { Work().release(); }

}  // namespace dk::srch

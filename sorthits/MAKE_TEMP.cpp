// Creation of the temporary hit file of a search set, and the module's shared settings.
#include "sorthits/hitio.h"

namespace dk {

SortLimits& sort_limits() {
    static SortLimits limits;
    return limits;
}

namespace {
std::function<bool()>& CurrentPoll() {
    static std::function<bool()> poll;
    return poll;
}
}  // namespace

PollScope::PollScope(std::function<bool()> poll) : saved_(std::move(CurrentPoll())) {
    CurrentPoll() = std::move(poll);
}
PollScope::~PollScope() { CurrentPoll() = std::move(saved_); }

void PollWork() {
    const auto& poll = CurrentPoll();
    if (poll && !poll()) throw SearchCancelled{};
}

namespace hitio {
RunFile& TempRuns() {
    static RunFile temp;  // IFILE / INHANDLE
    return temp;
}
}  // namespace hitio

void MAKE_TEMP(const std::string& name) { hitio::TempRuns().create(name); }

}  // namespace dk

// Creation of the temporary hit file of a search set, and the module's shared settings.
#include "sorthits/hitio.h"

namespace dk {

SortLimits& sort_limits() {
    static SortLimits limits;
    return limits;
}

namespace hitio {
RunFile& TempRuns() {
    static RunFile temp;  // IFILE / INHANDLE
    return temp;
}
}  // namespace hitio

void MAKE_TEMP(const std::string& name) { hitio::TempRuns().create(name); }

}  // namespace dk

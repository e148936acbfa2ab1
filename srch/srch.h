// Search execution over the posting lists.
#pragma once

#include <cstdint>

namespace dk {

// Runs the whole query; the number of distinct hit records, or -1 when there is not
// enough disk space.
int32_t ExecuteSearch();

}  // namespace dk

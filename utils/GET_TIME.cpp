#include "utils/utils.h"

namespace dk {

// Hundredths of a second of the time of day, modulo 2^32; only differences are used.
uint32_t GET_TIME() { return static_cast<uint32_t>(plat::now_ms() / 10); }

}  // namespace dk

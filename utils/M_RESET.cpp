#include "utils/utils.h"

namespace dk {

void M_RESET() { plat::mouse().software_reset(); }

}  // namespace dk

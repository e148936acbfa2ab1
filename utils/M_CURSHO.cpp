/*
 * Only the value 1 shows the mouse cursor; others hide it.
 */
#include "utils/utils.h"

namespace dk {

void M_CURSHO(int show) { plat::mouse().show(show == 1); }

}  // namespace dk

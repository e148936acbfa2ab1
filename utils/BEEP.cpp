#include "utils/utils.h"

namespace dk {

void BEEP() { plat::bell(); }

}  // namespace dk

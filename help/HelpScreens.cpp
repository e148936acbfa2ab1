// Temporary entry point until the help viewer lands: no help yet.
#include "help/help.h"

namespace dk {

void HelpScreens(int, int) {}

}  // namespace dk

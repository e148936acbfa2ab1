// Context help screens from the program's and the database's help files.
#pragma once

namespace dk {

void HelpScreens(int QK_code, int DB_code);

}  // namespace dk

#include <string>

#include "dbtext.h"
#include "main/main.h"
#include "utils/utils.h"

namespace dk {

// " COULD NOT OPEN " from column 1 of the row, the name after it, cut to fit the row.
void ShowCouldNotOpen(int page, int row, int attr, const std::string& name) {
    const std::string message = " COULD NOT OPEN ";
    W_CLEAR(page, row, 0, row, 79, attr);
    ShowDbMessage(page, row, 1, attr, message + name, 79 - 1);
}

}  // namespace dk

#include "delvekit.h"

namespace dk {

void DeleteTempFiles() {
    plat::remove_file(Lfile);
    plat::remove_file(Rfile);
}

}  // namespace dk

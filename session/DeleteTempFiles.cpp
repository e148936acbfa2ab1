/*
 * Passes the four working files to remove_file, ignoring any result.
 */
#include "delvekit.h"

namespace dk {

void DeleteTempFiles() {
    for (const std::string& name : {Lfile, Rfile, HitsFile, MergedFile}) plat::remove_file(name);
}

}  // namespace dk

// Files that no output may write over.
#pragma once

#include <string>

namespace dk {

// What a host path names when it is a file the session must not replace: one of the
// open database's files, its configuration, skip file, help file or year table, the
// program's help file, or a temporary hit file (the session's own or those of a program
// in the current directory). Empty otherwise. Paths are compared by the file they name
// (device and inode), so that links and other spellings of a name are caught.
std::string ProtectedFileAt(const std::string& host_path);

}  // namespace dk

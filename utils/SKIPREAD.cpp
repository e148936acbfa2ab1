#include "utils/utils.h"

namespace dk {

// Reads up to and including the next line feed, or to the end of the file.
void SKIPREAD(plat::File& file) {
    for (int c = file.getc(); c != EOF && c != '\n'; c = file.getc()) {
    }
}

}  // namespace dk

// Text for standard error that no file or name can turn into terminal control sequences.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The bytes of a message as they may go to a terminal: printable ASCII as it stands and
// control bytes as \xNN. Bytes from 0x80 up are code page 437 text, shown as the screen
// shows them (in UTF-8), unless the whole message is well-formed UTF-8 (host names and
// build inputs): then it stands as it is, but for C1 controls, line and paragraph
// separators and bidirectional overrides, which are shown as \xNN too.
std::string safe_text(std::string_view bytes);

}  // namespace plat

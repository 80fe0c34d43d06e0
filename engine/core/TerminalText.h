#pragma once
// Text from outside (a server's user name, a peer's bytes in a log line) as a
// terminal must show it: literally, on one line. Control characters (C0, DEL,
// C1), the line and paragraph separators and the bidirectional controls
// become escapes, as does the backslash, so no text can move the cursor,
// recolour or clear the screen, forge another line or reorder what follows.
#include <string>
#include <string_view>

namespace Oradun::Engine {

// "\n", "\r", "\t", "\\", "\xNN" for the other C0 controls, DEL and bytes
// that start no valid UTF-8 character, "\uNNNN" for the Unicode controls
// above; everything else is kept as it is.
std::string EscapeForTerminal(std::string_view text);

}  // namespace Oradun::Engine

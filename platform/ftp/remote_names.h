#pragma once

#include <string_view>

namespace vexa::ftp {

// CR, LF and NUL end a command line on the control connection, and the other control characters
// have no place in a name; text holding any of them must never reach the server.
bool holdsControlCharacter(std::string_view text);

// A name that stays inside the folder it is used in: not empty, not "." or "..", and free of path
// delimiters ("/" and "\"), drive colons and control characters. Names that come from a server
// listing or a request file must pass this before they become local paths.
bool isPlainFileName(std::string_view name);

}  // namespace vexa::ftp

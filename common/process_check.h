#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Whether a running process is named like the logger's executable. An entry matches when its
// file-name part (after the last "/", "\" or drive colon) or the whole entry equals the wanted
// name, with the letters a to z compared without regard to case and every other byte as it is.
bool processNameMatches(std::string_view entryName, std::string_view wantedName);

// The executable names of the running processes, two per process where the system has both:
// the kernel's short name, and the first word of the command line, which is where a program run
// under a Windows compatibility layer shows its Windows path. Empty when the list cannot be read.
std::vector<std::string> runningProcessNames();

// True when at least one running process matches; false also when the list cannot be read.
bool processExists(std::string_view exeName);

}  // namespace vexa

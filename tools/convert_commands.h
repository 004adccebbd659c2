#pragma once

#include <string>
#include <vector>

namespace vexa::tools {

// The conversion program's commands on the tables of a logger folder, without its window. Each
// returns the exit code: 0 done, 1 failed (the message on standard error), 2 bad arguments.
int updateCommand(const std::vector<std::string>& args);
int loadCommand(const std::vector<std::string>& args);
int eraseCommand(const std::vector<std::string>& args);

extern const char* const convertCommandsUsage;

}  // namespace vexa::tools

#pragma once

#include <string>
#include <vector>

namespace vexa::tools {

// The import wizard's readers and storing without the wizard: 0 completed, 1 failed, 2 bad
// arguments.
int tableImportCommand(const std::vector<std::string>& args);

extern const char* const tableImportUsage;

}  // namespace vexa::tools

#pragma once

#include <string>

namespace vexa::host {

// The folder of the running program's own executable, ending with a path delimiter. The programs
// live in the logger's folder, so this is where the logger keeps its settings file and tables.
std::string programFolder();

}  // namespace vexa::host

#pragma once

#include <string>

#include "backup/core/run_progress.h"

namespace vexa::backup {

// The message that ends a backup run. Only a run that stored every table file says that all
// files were added; a cancel and files left out are told as they are.
std::string backupClosingMessage(const RunResult& result);

// The message that ends a restore, on the same terms.
std::string restoreClosingMessage(const RunResult& result);

}  // namespace vexa::backup

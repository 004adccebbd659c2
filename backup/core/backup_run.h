#pragma once

#include <filesystem>

#include "backup/core/run_progress.h"

namespace vexa::backup {

// Stores the table files of the program folder (its own files only, not those of subfolders)
// in a new archive at `archivePath`, one operation per mask of the table file set. The archive is
// written beside its place and takes it only when complete: a cancelled or failed run leaves no
// archive and leaves an earlier archive of that name as it was. The archive itself is never
// stored, also when it lies in the program folder. A table file that cannot be read is put to
// the user, who may retry it, leave it out, or give up its mask, which then stores nothing.
// Throws ArchiveError naming the file when the archive cannot be written.
RunResult runBackup(const std::filesystem::path& programFolder,
                    const std::filesystem::path& archivePath, RunProgress& progress,
                    unsigned workers);

}  // namespace vexa::backup

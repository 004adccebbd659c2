#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexa::backup {

// "Backup_<year>_<month>_<day>", every number without leading zeros: Backup_2009_3_5.
std::string proposedArchiveName(std::chrono::year_month_day date);

// The backup folder, a delimiter, the typed name and ".zip", which is appended also when the
// name already ends with it. A folder ending with a delimiter gives two in a row, which the
// file system takes as one.
std::filesystem::path archivePath(std::string_view backupFolder, std::string_view fileName);

}  // namespace vexa::backup

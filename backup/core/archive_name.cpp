#include "backup/core/archive_name.h"

namespace vexa::backup {

std::string proposedArchiveName(std::chrono::year_month_day date) {
    return "Backup_" + std::to_string(static_cast<int>(date.year())) + "_" +
           std::to_string(static_cast<unsigned>(date.month())) + "_" +
           std::to_string(static_cast<unsigned>(date.day()));
}

std::filesystem::path archivePath(std::string_view backupFolder, std::string_view fileName) {
    std::string path(backupFolder);
    path += '/';
    path += fileName;
    path += ".zip";
    return path;
}

}  // namespace vexa::backup

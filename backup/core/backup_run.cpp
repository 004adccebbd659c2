#include "backup/core/backup_run.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "backup/core/file_mask.h"
#include "backup/core/file_step.h"
#include "backup/core/table_file_set.h"
#include "platform/archive/archive_error.h"
#include "platform/archive/zip_writer.h"

namespace vexa::backup {
namespace {

namespace fs = std::filesystem;

struct TableFile {
    fs::path path;
    std::string name;
    std::uint64_t size = 0;
};

bool isArchive(const fs::path& file, const fs::path& archive) {
    std::error_code error;
    return fs::equivalent(file, archive, error);
}

std::vector<TableFile> folderFiles(const fs::path& folder, const fs::path& archive) {
    std::vector<TableFile> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // A file that goes away meanwhile is simply not there; one that goes away after the
        // listing is put to the user when its turn comes.
        std::error_code error;
        const bool regular = entry.is_regular_file(error);
        const std::uintmax_t size = regular ? entry.file_size(error) : 0;
        if (regular && !error && !isArchive(entry.path(), archive)) {
            files.push_back(TableFile{entry.path(), entry.path().filename().string(), size});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const TableFile& a, const TableFile& b) { return a.name < b.name; });
    return files;
}

}  // namespace

RunResult runBackup(const fs::path& programFolder, const fs::path& archivePath,
                    RunProgress& progress, unsigned workers) {
    // Listed before the archive's temporary file exists, so that it can never be stored.
    std::vector<TableFile> remaining = folderFiles(programFolder, archivePath);
    archive::ZipWriter writer(archivePath, workers);
    RunResult result;
    for (const std::string_view mask : backupMasks) {
        std::vector<TableFile> files;
        std::erase_if(remaining, [&](TableFile& file) {
            if (!matchesMask(file.name, mask)) {
                return false;
            }
            files.push_back(std::move(file));
            return true;
        });
        const std::uint64_t total = std::accumulate(
            files.begin(), files.end(), std::uint64_t{0},
            [](std::uint64_t sum, const TableFile& file) { return sum + file.size; });
        if (!progress.overall(0, Phase::Start)) {
            result.outcome = RunOutcome::Cancelled;
            return result;
        }
        const archive::ZipWriter::Mark maskStart = writer.mark();
        std::vector<std::string> leftOut;
        std::uint64_t before = 0;
        FileStep step = FileStep::Done;
        for (auto file = files.begin(); file != files.end() && step != FileStep::AbortMask;
             ++file) {
            step = attemptWithAnswers<archive::SourceUnreadable>(progress, [&] {
                return progress.file(file->name, 0) &&
                       writer.add(file->path, file->name, [&](std::uint64_t done) {
                           return progress.file(file->name, percentOf(done, file->size)) &&
                                  progress.overall(percentOf(before + done, total),
                                                   Phase::Progress);
                       });
            });
            if (step == FileStep::Cancelled) {
                result.outcome = RunOutcome::Cancelled;
                return result;
            }
            if (step == FileStep::LeftOut) {
                leftOut.push_back(file->name);
            }
            before += file->size;
        }
        if (step == FileStep::AbortMask) {
            // An abandoned add stores nothing of its mask.
            writer.rollback(maskStart);
            leftOut.clear();
            for (const TableFile& file : files) {
                leftOut.push_back(file.name);
            }
        } else if (!progress.overall(100, Phase::End)) {
            result.outcome = RunOutcome::Cancelled;
            return result;
        }
        result.leftOut.insert(result.leftOut.end(), leftOut.begin(), leftOut.end());
    }
    writer.commit();
    return result;
}

}  // namespace vexa::backup

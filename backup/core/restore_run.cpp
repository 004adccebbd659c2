#include "backup/core/restore_run.h"

#include <cerrno>
#include <fstream>

#include "backup/core/file_mask.h"
#include "backup/core/file_step.h"
#include "platform/archive/archive_error.h"
#include "platform/archive/zip_reader.h"

namespace vexa::backup {
namespace {

namespace fs = std::filesystem;

// The file the entry replaces: the logger's platform ignores case in file names, so
// "CONTACTS.DB" from an archive belongs over an existing "Contacts.DB".
fs::path restoreTarget(const fs::path& programFolder, const std::string& bareName) {
    if (fs::exists(programFolder / bareName)) {
        return programFolder / bareName;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(programFolder)) {
        if (sameFileName(entry.path().filename().string(), bareName)) {
            return entry.path();
        }
    }
    return programFolder / bareName;
}

}  // namespace

std::string bareEntryName(std::string_view entryName) {
    const std::size_t delimiter = entryName.find_last_of("/\\:");
    const std::string_view bare =
        delimiter == std::string_view::npos ? entryName : entryName.substr(delimiter + 1);
    if (bare == "." || bare == "..") {
        return {};
    }
    return std::string(bare);
}

RunResult runRestore(const fs::path& archivePath, const fs::path& programFolder,
                     const std::vector<std::string>& masks, RunProgress& progress) {
    archive::ZipReader reader(archivePath);
    RunResult result;
    for (const std::string& mask : masks) {
        std::vector<std::pair<const archive::ZipEntry*, std::string>> entries;
        std::uint64_t total = 0;
        for (const archive::ZipEntry& entry : reader.entries()) {
            std::string bare = bareEntryName(entry.name);
            if (!bare.empty() && matchesMask(bare, mask)) {
                total += entry.size;
                entries.emplace_back(&entry, std::move(bare));
            }
        }
        FileStep step = progress.overall(0, Phase::Start) ? FileStep::Done : FileStep::Cancelled;
        std::uint64_t before = 0;
        auto it = entries.begin();
        for (; it != entries.end() && step != FileStep::Cancelled && step != FileStep::AbortMask;
             ++it) {
            const auto& [entry, bare] = *it;
            step = attemptWithAnswers<archive::ArchiveError>(progress, [&] {
                return progress.file(bare, 0) &&
                       reader.extract(
                           *entry, restoreTarget(programFolder, bare), [&](std::uint64_t done) {
                               return progress.file(bare, percentOf(done, entry->size)) &&
                                      progress.overall(percentOf(before + done, total),
                                                       Phase::Progress);
                           });
            });
            if (step == FileStep::LeftOut || step == FileStep::AbortMask) {
                result.leftOut.push_back(bare);
            }
            before += entry->size;
        }
        if (step == FileStep::AbortMask) {
            // The files of the mask restored before the failure stay; the rest are left out.
            for (; it != entries.end(); ++it) {
                result.leftOut.push_back(it->second);
            }
        } else if (step == FileStep::Cancelled || !progress.overall(100, Phase::End)) {
            result.outcome = RunOutcome::Cancelled;
            break;
        }
    }
    resetVersionFile(programFolder);
    return result;
}

void resetVersionFile(const fs::path& programFolder) {
    const fs::path path = programFolder / "version.txt";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << " \r\n";
    file.close();
    if (!file) {
        archive::throwSystemError("Cannot write", path, errno);
    }
}

}  // namespace vexa::backup

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/progress.h"
#include "platform/archive/temporary_file.h"

namespace vexa::archive {

// Writes a new single-volume ZIP archive: entries deflated at the highest level, no encryption,
// entries marked as made on MS-DOS with their names in the OEM code page (see toEntryName); the
// rare name outside that code page is stored as flagged UTF-8 and marked as made on Windows NTFS.
// Everything goes into a temporary file beside the archive; only commit() puts it in the
// archive's place, so an archive of the same name stays intact until the new one is complete.
class ZipWriter {
public:
    // `workers` threads compress at once. Throws ArchiveError when the file cannot be created.
    ZipWriter(std::filesystem::path archivePath, unsigned workers);

    // Stores the file under `entryName` (UTF-8). Returns false when the progress asked to stop;
    // the archive is then abandoned and cannot be committed. Throws SourceUnreadable, with the
    // archive as it was before, when the file cannot be read.
    bool add(const std::filesystem::path& source, std::string_view entryName,
             const ByteProgress& progress);

    // A point to come back to, taken between adds.
    struct Mark {
        std::uint64_t offset = 0;
        std::size_t entries = 0;
    };
    Mark mark() const;
    // Drops every entry added after the mark.
    void rollback(const Mark& mark);

    // Completes the archive and renames it onto the archive path.
    void commit();

    const std::filesystem::path& temporaryPath() const { return file_.path(); }

private:
    std::uint64_t position() const;
    struct CentralRecord {
        std::string header;  // the central directory header without the name
        std::string name;
    };

    TemporaryFile file_;
    unsigned workers_;
    std::vector<CentralRecord> records_;
    bool abandoned_ = false;
};

// The number of compressing threads that keeps every core of this machine busy.
unsigned defaultCompressionWorkers();

}  // namespace vexa::archive

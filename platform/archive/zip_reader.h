#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/archive/progress.h"

struct zip;

namespace vexa::archive {

struct ZipEntry {
    std::uint64_t index = 0;
    // The name as stored, folders included, in UTF-8: decoded from the OEM code page for
    // entries made on MS-DOS without the UTF-8 flag, as the ZIP format prescribes.
    std::string name;
    std::uint64_t size = 0;
};

// Reads a ZIP archive of any common maker: data descriptors, ZIP64 entries, stored or deflated.
class ZipReader {
public:
    // Throws ArchiveError naming the archive when it is missing or not a readable ZIP file.
    explicit ZipReader(std::filesystem::path archivePath);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    const std::vector<ZipEntry>& entries() const { return entries_; }

    // Writes the entry's content to `target` through a temporary file beside it, which is
    // renamed over `target` only when the whole entry was read and its checksum matched; the
    // entry's modification time is kept. Returns false, with `target` unchanged, when the
    // progress asked to stop. Throws ArchiveError naming the entry and the archive.
    bool extract(const ZipEntry& entry, const std::filesystem::path& target,
                 const ByteProgress& progress);

private:
    std::filesystem::path path_;
    zip* archive_ = nullptr;
    std::vector<ZipEntry> entries_;
};

}  // namespace vexa::archive

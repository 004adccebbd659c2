#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/archive/progress.h"

namespace vexa::archive {

struct DeflatedFile {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
};

// Writes the content of `source` to `out` as one raw deflate stream at the highest level.
// Deflate at that level is slow enough to be the whole cost of a backup, so the file is cut into
// chunks that `workers` threads compress at once; each chunk starts from the 32 KiB before it, so
// the result is within a fraction of a percent of a single-threaded stream. `progress` runs on
// the calling thread, at least every tenth of a second; when it returns false the work stops and
// the result is empty. The paths only name the files in error messages. Throws SourceUnreadable
// when the source cannot be read and ArchiveError when `out` cannot be written.
std::optional<DeflatedFile> deflateFile(std::FILE* source, const std::filesystem::path& sourcePath,
                                        std::FILE* out, const std::filesystem::path& outPath,
                                        unsigned workers, const ByteProgress& progress);

}  // namespace vexa::archive

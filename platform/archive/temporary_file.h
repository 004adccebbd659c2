#pragma once

#include <cstdio>
#include <filesystem>

namespace vexa::archive {

// A file written under a fresh hidden name beside its target and renamed onto the target only
// once it is complete, so that a failure or a cancel never leaves a half-written file in the
// target's place and never destroys what was there before. Dropped unfinished, it is removed.
class TemporaryFile {
public:
    // Throws ArchiveError naming the target when the file cannot be created beside it.
    explicit TemporaryFile(std::filesystem::path target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::FILE* stream() const { return stream_; }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& target() const { return target_; }

    // Writes everything through to the disk, sets the modification time when one is given, and
    // renames the file onto the target, replacing a file of that name (also a read-only one).
    void commit(const std::filesystem::file_time_type* modificationTime = nullptr);

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    std::FILE* stream_ = nullptr;
};

}  // namespace vexa::archive

#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vexa::archive {

// A failure of the archive layer; the message names the file it concerns.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file to be stored that cannot be read. The archive being written is as it was before that
// file, so the caller may try the file again, leave it out or go on with other files.
class SourceUnreadable : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
};

// "<what> <path>: <reason of errno>", thrown as an ArchiveError.
[[noreturn]] void throwSystemError(const std::string& what, const std::filesystem::path& path,
                                   int errorNumber);

// "Cannot read <path>: <reason of errno>", thrown as a SourceUnreadable.
[[noreturn]] void throwUnreadable(const std::filesystem::path& path, int errorNumber);

}  // namespace vexa::archive

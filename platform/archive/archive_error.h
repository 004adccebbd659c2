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

// "<what> <path>: <reason of errno>", thrown as an ArchiveError.
[[noreturn]] void throwSystemError(const std::string& what, const std::filesystem::path& path,
                                   int errorNumber);

}  // namespace vexa::archive

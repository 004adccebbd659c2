#include "platform/archive/archive_error.h"

#include <cstring>

namespace vexa::archive {

void throwSystemError(const std::string& what, const std::filesystem::path& path, int errorNumber) {
    throw ArchiveError(what + " " + path.string() + ": " + std::strerror(errorNumber));
}

void throwUnreadable(const std::filesystem::path& path, int errorNumber) {
    throw SourceUnreadable("Cannot read " + path.string() + ": " + std::strerror(errorNumber));
}

}  // namespace vexa::archive

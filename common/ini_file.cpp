#include "common/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>

#include "common/ini_text.h"

namespace vexa {
namespace {

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

bool holdsLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::optional<int> parseDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parseHexadecimal(std::string_view digits) {
    std::uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || digits.size() > 8 || error != std::errc() ||
        end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Writes the new content beside the target and renames it over the target, keeping the target's
// permissions and owner. Returns false, with nothing changed, when any step fails.
bool replaceFile(const std::filesystem::path& target, const std::string& content,
                 const struct stat* existing) {
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        target.string() + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        written += ok ? static_cast<std::size_t>(n) : 0;
    }
    if (ok && existing != nullptr) {
        ok = ::fchmod(fd, existing->st_mode & 07777) == 0;
        // Only root can hand the file back to its owner; anyone else already is the owner.
        [[maybe_unused]] const int ignored = ::fchown(fd, existing->st_uid, existing->st_gid);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const std::optional<std::string> bytes = readWholeFile(path_);
    std::optional<std::string> value = bytes ? IniText(*bytes).find(section, key) : std::nullopt;
    if (!value) {
        return std::string(defaultValue.substr(0, maxValueLength));
    }
    value->resize(std::min(value->size(), maxValueLength));
    return *value;
}

std::optional<int> parseIniInteger(std::string_view text) {
    const bool hexadecimal =
        text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return hexadecimal ? parseHexadecimal(text.substr(2)) : parseDecimal(text);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const {
    return parseIniInteger(readString(section, key, "")).value_or(defaultValue);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string failure = "Unable to write to " + path_.string();
    // A line break would end the line early and let the rest of the text stand as further keys
    // or sections of the logger's file.
    if (holdsLineBreakOrNul(section) || holdsLineBreakOrNul(key) || holdsLineBreakOrNul(value) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        section.empty() || key.empty()) {
        throw SettingsWriteError(failure + ": section [" + std::string(section) + "], key \"" +
                                 std::string(key) +
                                 "\" or its value holds a character an INI line cannot hold");
    }

    std::error_code error;
    std::filesystem::path target = path_;
    if (std::filesystem::is_symlink(target, error)) {
        target = std::filesystem::weakly_canonical(target, error);
        if (error) {
            throw SettingsWriteError(failure);
        }
    }

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A file without any write permission is read-only for everyone, the owner and root
    // included, as the logger's platform treats a file with the read-only attribute.
    if (exists && (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0 ||
                   ::access(target.c_str(), W_OK) != 0)) {
        throw SettingsWriteError(failure);
    }
    std::string content;
    if (exists) {
        std::optional<std::string> bytes = readWholeFile(target);
        if (!bytes) {
            throw SettingsWriteError(failure);
        }
        content = std::move(*bytes);
    }
    const std::string updated = IniText(content).withValue(section, key, value);
    if (!replaceFile(target, updated, exists ? &existing : nullptr)) {
        throw SettingsWriteError(failure);
    }
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

}  // namespace vexa

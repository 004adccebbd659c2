#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexa {

// A whole number as the settings reader takes it: "0x" or "0X" followed by one to eight
// hexadecimal digits (above 0x7FFFFFFF wrapping to negative, as a 32-bit read of the same text
// does on the logger's platform), otherwise a decimal number in the 32-bit range.
std::optional<int> parseIniInteger(std::string_view text);

// A write the file system refused; the message names the file as the logger's users know it.
class SettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An INI file read and written with the semantics of the Windows private-profile functions:
// section and key names match without regard to case, a missing key yields the caller's default
// while a key with an empty value yields the empty text, values are single-byte text handed over
// unchanged, and every read sees the file as it is now. Each write reaches the disk at once and
// keeps every byte of the file that it does not change (comments, order, other sections, line
// ends); the new content is written beside the file and renamed over it, so a crash never leaves
// half a file behind.
class IniFile {
public:
    // The longest value a read returns, as a 2048-byte buffer with its terminating NUL allows.
    static constexpr std::size_t maxValueLength = 2047;

    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The value as parseIniInteger takes it; any other text yields the default.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;

    // Creates the file, the section and the key as needed. Throws SettingsWriteError with the
    // message "Unable to write to <full path>" when the file cannot be written.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);

private:
    std::filesystem::path path_;
};

}  // namespace vexa

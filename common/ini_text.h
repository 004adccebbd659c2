#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// The bytes of an INI file, looked up and edited the way the Windows profile functions do it.
// Lines may end in CR LF, LF or CR. A section line starts with "[" after optional blanks; a key
// line holds a key, "=" and the value; lines before the first section, lines starting with ";"
// and lines without "=" hold no keys. Keys and values are trimmed of spaces and tabs, and a value
// enclosed in a matching pair of quotes (' or ") loses them. A value ends at a NUL byte.
class IniText {
public:
    explicit IniText(std::string_view bytes) : bytes_(bytes) {}

    // The value of the first key of that name in the first section of that name that has it.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;

    // The whole text with the key set to the value. Only the value of an existing key changes
    // (what precedes it on its line is kept); a new key goes after the last non-blank line of
    // the section, a new section to the end, both with the line end the file already uses.
    std::string withValue(std::string_view section, std::string_view key,
                          std::string_view value) const;

private:
    std::string_view bytes_;
};

}  // namespace vexa

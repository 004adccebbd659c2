#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ini_file.h"

namespace vexa {

// The three numbers of the logger's running-key scheme for the stored FTP user name and password.
struct PasswordScheme {
    std::uint16_t startKey = 0x5A3C;
    std::uint16_t multiplier = 52845;
    std::uint16_t addend = 22719;
};

// The scheme as the settings file overrides it: section "PasswordDecoding", keys "StartKey",
// "Multiplier" and "Addend", each a whole number from 0 to 65535 (decimal, or hexadecimal after
// "0x"). A missing key keeps the built-in value; a key that is not such a number is an error that
// names the file and the key, since decoding with a wrong number would silently yield garbage.
PasswordScheme readPasswordScheme(const IniFile& settings);

// Decodes a stored value: each stored byte is combined with the high byte of a 16-bit running
// key that begins at the scheme's start key and is advanced with each stored byte. The result has
// the length of the input.
std::string Decrypt(std::string_view stored, const PasswordScheme& scheme);

}  // namespace vexa

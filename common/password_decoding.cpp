#include "common/password_decoding.h"

#include <optional>
#include <stdexcept>

namespace vexa {
namespace {

constexpr std::string_view schemeSection = "PasswordDecoding";

std::uint16_t advance(std::uint16_t key, std::uint8_t byte, const PasswordScheme& scheme) {
    return static_cast<std::uint16_t>((byte + key) * scheme.multiplier + scheme.addend);
}

std::uint16_t readSchemeNumber(const IniFile& settings, std::string_view key,
                               std::uint16_t builtIn) {
    const std::string text = settings.readString(schemeSection, key, "");
    if (text.empty()) {
        return builtIn;
    }
    const std::optional<int> value = parseIniInteger(text);
    if (!value || *value < 0 || *value > 0xFFFF) {
        throw std::runtime_error("Setting \"" + std::string(key) + "\" of section [" +
                                 std::string(schemeSection) + "] in " + settings.path().string() +
                                 " is \"" + text + "\", not a whole number from 0 to 65535");
    }
    return static_cast<std::uint16_t>(*value);
}

}  // namespace

PasswordScheme readPasswordScheme(const IniFile& settings) {
    const PasswordScheme builtIn;
    PasswordScheme scheme;
    scheme.startKey = readSchemeNumber(settings, "StartKey", builtIn.startKey);
    scheme.multiplier = readSchemeNumber(settings, "Multiplier", builtIn.multiplier);
    scheme.addend = readSchemeNumber(settings, "Addend", builtIn.addend);
    return scheme;
}

std::string Decrypt(std::string_view stored, const PasswordScheme& scheme) {
    std::string result(stored);
    std::uint16_t key = advance(scheme.startKey, 0, scheme);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(stored[i]);
        result[i] = static_cast<char>(byte ^ (key >> 8));
        key = advance(key, byte, scheme);
    }
    return result;
}

}  // namespace vexa

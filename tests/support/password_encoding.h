#pragma once

#include <cstdint>
#include <string>

#include "common/password_decoding.h"

namespace vexa::test {

// The logger's side of the stored-password scheme: the same pre-step, then each plain byte
// combined with the high byte of the key and the key advanced with the encoded byte.
inline std::string encodeAsLogger(const std::string& plain, const PasswordScheme& scheme = {}) {
    std::string stored(plain);
    auto key = static_cast<std::uint16_t>(scheme.startKey * scheme.multiplier + scheme.addend);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const auto byte =
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i]) ^ (key >> 8));
        stored[i] = static_cast<char>(byte);
        key = static_cast<std::uint16_t>((byte + key) * scheme.multiplier + scheme.addend);
    }
    return stored;
}

}  // namespace vexa::test

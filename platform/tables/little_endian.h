#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace vexa::tables {

// A name in a fixed-width byte field of a header: up to the first NUL, trailing blanks dropped.
inline std::string fixedFieldName(const std::uint8_t* p, std::size_t length) {
    std::string name;
    for (std::size_t i = 0; i < length && p[i] != 0; ++i) {
        name += static_cast<char>(p[i]);
    }
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name;
}

inline std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void writeU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void writeU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
inline double readF64(const std::uint8_t* p) {
    // Date keys are compared through this in every index search: one load where the processor
    // is little-endian itself (the byte loop was not turned into one).
    std::uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, p, sizeof bits);
    } else {
        for (int i = 7; i >= 0; --i) {
            bits = (bits << 8) | p[i];
        }
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline void writeF64(std::uint8_t* p, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

}  // namespace vexa::tables

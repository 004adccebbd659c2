#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::tables {

// An entry of a .PX block: the key, then three shorts in the sort-preserving form (top bit
// flipped): the child block, the count and a word the engine leaves 0.
inline constexpr std::size_t entryChildAt = 0;  // after the key
inline constexpr std::size_t entryCountAt = 2;
inline constexpr std::size_t entrySpareAt = 4;

inline std::uint16_t readEntryShort(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(((p[0] ^ 0x80) << 8) | p[1]);
}

inline void writeEntryShort(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>((value >> 8) ^ 0x80);
    p[1] = static_cast<std::uint8_t>(value);
}

}  // namespace vexa::tables

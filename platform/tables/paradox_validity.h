#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vexa::tables {

// What this program takes from a table's validity-check file (.VAL): which fields are required,
// and the byte that ties the file to its table (equal to the table header's byte 0x2E).
struct ParadoxValidity {
    std::string name;
    std::uint8_t linkedByte = 0;
    std::vector<std::uint16_t> requiredFields;  // field numbers from 0
    // Empty when the checks were understood; otherwise why not (writes are then refused, since
    // a check this program cannot read cannot be kept).
    std::string unreadable;
};

// A check naming a field at or beyond fieldCount makes the file unreadable.
ParadoxValidity readParadoxValidity(const std::filesystem::path& path, std::size_t fieldCount);

// Entries start here; each check without values takes this many bytes.
inline constexpr std::size_t validityEntriesStart = 0x35;
inline constexpr std::size_t validityEntrySize = 28;

}  // namespace vexa::tables

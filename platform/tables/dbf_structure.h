#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::tables {

struct DbfField {
    std::string name;
    char type = 'C';
    std::uint8_t length = 0;
    std::uint8_t decimals = 0;
    std::uint32_t offset = 0;  // in the record, after the deletion byte
    bool indexed = false;      // the descriptor's production-index flag
};

// The header and field descriptors of a .DBF, level III/IV (descriptors of 32 bytes from 0x20) or
// level 7 (48 bytes from 0x44, the language driver named in the header).
struct DbfStructure {
    int level = 4;
    std::uint8_t versionByte = 0x03;
    int updatedYear = 1900;  // the date of the last change, as the header keeps it
    int updatedMonth = 1;
    int updatedDay = 1;
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    bool productionIndex = false;
    std::uint8_t languageDriver = 0;
    std::string languageDriverName;  // level 7 only
    std::vector<DbfField> fields;

    // The field of that name, without regard to case; nullptr when there is none.
    const DbfField* find(std::string_view name) const;
};

// Reads and checks the structure from the first bytes of the file (at least headerLength).
// fileSize bounds every count; anything inconsistent throws TableError naming the file.
DbfStructure parseDbfStructure(std::string_view file, const std::vector<std::uint8_t>& head,
                               std::uint64_t fileSize);
// The length of the fixed part that holds the header length, for a first read.
inline constexpr std::size_t dbfFixedHeaderLength = 32;

// The complete header of a new level-4 table with these fields (offsets filled in).
std::vector<std::uint8_t> buildDbfHeader(std::vector<DbfField>& fields, std::uint8_t driverId,
                                         bool productionIndex, int year, int month, int day);

bool sameFieldName(std::string_view a, std::string_view b);

}  // namespace vexa::tables

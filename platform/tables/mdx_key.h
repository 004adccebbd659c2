#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/tables/dbf_structure.h"

namespace vexa::tables {

// The kinds of .MDX key: character (the field's bytes, space-padded), date (the Julian day
// number as a little-endian double) and numeric (a 12-byte decimal form whose first byte carries
// the decimal exponent and whose second the sign and digit count).
enum class KeyType { character, date, numeric };

// Writes the key a field value makes, keyLength bytes, to `key`. An unreadable value throws,
// naming the file, record and field.
void writeKey(std::uint8_t* key, KeyType type, std::size_t keyLength, std::string_view file,
              std::uint32_t record, const DbfField& field, const std::uint8_t* recordBytes);

// The same key as a value of its own.
std::vector<std::uint8_t> makeKey(KeyType type, std::size_t keyLength, std::string_view file,
                                  std::uint32_t record, const DbfField& field,
                                  const std::uint8_t* recordBytes);

// Ascending order of date and numeric keys, by value.
int compareValueKeys(KeyType type, const std::uint8_t* a, const std::uint8_t* b);

// Ascending key order: character keys by their bytes, dates and numbers by value.
inline int compareKeys(KeyType type, const std::uint8_t* a, const std::uint8_t* b,
                       std::size_t keyLength) {
    if (type == KeyType::character) {
        const int c = std::memcmp(a, b, keyLength);
        return (c > 0) - (c < 0);
    }
    return compareValueKeys(type, a, b);
}

// The number a numeric key stands for.
long double numericKeyValue(const std::uint8_t* key);

}  // namespace vexa::tables

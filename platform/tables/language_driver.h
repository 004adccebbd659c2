#pragma once

#include <cstdint>
#include <string_view>

namespace vexa::tables {

// The dBASE language driver byte of the work area: the Windows driver whose text keys sort by
// their bytes (code page 1252).
inline constexpr std::uint8_t dbWinUs0 = 0x57;

// The Windows code page of a dBASE language driver id; 0 when the id is unknown or none.
int codePageOfDriver(std::uint8_t driverId);
std::string_view driverName(std::uint8_t driverId);
// Whether text keys of a table with this driver sort by their bytes; tables whose driver sorts by
// a weight table are not written, so that no key is ever misplaced.
bool sortsByBytes(std::uint8_t driverId);

}  // namespace vexa::tables

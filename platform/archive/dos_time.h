#pragma once

#include <cstdint>
#include <ctime>

namespace vexa::archive {

// The date and time fields of a ZIP entry: local time, two-second steps, years 1980 to 2107.
struct DosDateTime {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// Times before 1980 become 1 January 1980 and times after 2107 the last second of 2107, the
// range the fields can hold.
DosDateTime toDosDateTime(std::time_t time);

}  // namespace vexa::archive

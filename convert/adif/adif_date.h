#pragma once

#include <optional>
#include <string_view>

#include "platform/tables/calendar_date.h"

namespace vexa::adif {

// A decimal whole number as the run-time reads one: leading spaces and a sign allowed, nothing
// else. Throws AdifError "'%s' is not a valid integer value".
int wholeNumber(std::string_view piece);

// The date in the first eight characters of the data, YYYYMMDD (years 0 to 99 pivot on 1950);
// nothing when it names no day between 1600 and 3999. A piece that is not a whole number throws.
std::optional<tables::CalendarDate> adifDate(std::string_view data);

}  // namespace vexa::adif

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::tables {

// A calendar date without a time of day.
struct CalendarDate {
    int year = 1899;
    int month = 12;
    int day = 30;
    bool operator==(const CalendarDate&) const = default;
};

// Dates cross the cursor interface as day numbers: whole days since day zero, 30 December 1899,
// the date-time origin of the logger's class library.
using DayNumber = int;
inline constexpr DayNumber dayZero = 0;

DayNumber dayNumberOf(const CalendarDate& date);
CalendarDate calendarDateOf(DayNumber day);

// The astronomers' Julian day number of a date, which dBASE date keys hold.
long julianDayOf(DayNumber day);

bool isValidDate(const CalendarDate& date);

// "YYYYMMDD", the form of a dBASE date field; nothing when the text is not a valid date.
std::optional<CalendarDate> parseCompactDate(std::string_view text);
std::string compactDateText(const CalendarDate& date);

// "YYYY-MM-DD"; nothing when the text is not a valid date.
std::optional<CalendarDate> parseIsoDate(std::string_view text);
std::string isoDateText(const CalendarDate& date);

}  // namespace vexa::tables

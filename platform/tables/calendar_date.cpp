#include "platform/tables/calendar_date.h"

#include <cstdio>

namespace vexa::tables {
namespace {

// Days from 1 March of year 0 of the proleptic Gregorian calendar, counted in 400-year eras so
// that the leap-year rule needs no table.
long daysFromCivil(int year, int month, int day) {
    const long y = month <= 2 ? year - 1 : year;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yearOfEra = y - era * 400;
    const long dayOfYear = (153L * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra;
}

const long dayZeroFromCivil = daysFromCivil(1899, 12, 30);
constexpr long julianDayOfDayZero = 2415019;

std::optional<int> digits(std::string_view text) {
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<CalendarDate> validated(std::optional<int> year, std::optional<int> month,
                                      std::optional<int> day) {
    if (!year || !month || !day) {
        return std::nullopt;
    }
    const CalendarDate date{*year, *month, *day};
    if (!isValidDate(date)) {
        return std::nullopt;
    }
    return date;
}

}  // namespace

DayNumber dayNumberOf(const CalendarDate& date) {
    return static_cast<DayNumber>(daysFromCivil(date.year, date.month, date.day) -
                                  dayZeroFromCivil);
}

CalendarDate calendarDateOf(DayNumber day) {
    const long z = day + dayZeroFromCivil;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long dayOfEra = z - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long mp = (5 * dayOfYear + 2) / 153;
    const int d = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yearOfEra + era * 400 + (m <= 2 ? 1 : 0));
    return CalendarDate{y, m, d};
}

long julianDayOf(DayNumber day) {
    return julianDayOfDayZero + day;
}

bool isValidDate(const CalendarDate& date) {
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1) {
        return false;
    }
    static constexpr int monthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int length = monthLengths[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
    return date.day <= length;
}

std::optional<CalendarDate> parseCompactDate(std::string_view text) {
    if (text.size() != 8) {
        return std::nullopt;
    }
    return validated(digits(text.substr(0, 4)), digits(text.substr(4, 2)),
                     digits(text.substr(6, 2)));
}

std::string compactDateText(const CalendarDate& date) {
    if (!isValidDate(date)) {
        char text[40];
        std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
        return text;
    }
    // Every stored date passes through here; formatting it by hand costs a tenth of snprintf.
    std::string text(8, '0');
    const auto put = [&](std::size_t end, int value, int width) {
        for (int i = 1; i <= width; ++i, value /= 10) {
            text[end - i] = static_cast<char>('0' + value % 10);
        }
    };
    put(4, date.year, 4);
    put(6, date.month, 2);
    put(8, date.day, 2);
    return text;
}

std::optional<CalendarDate> parseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    return validated(digits(text.substr(0, 4)), digits(text.substr(5, 2)),
                     digits(text.substr(8, 2)));
}

std::string isoDateText(const CalendarDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

}  // namespace vexa::tables

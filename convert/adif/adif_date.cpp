#include "convert/adif/adif_date.h"

#include <string>

#include "convert/adif/adif_error.h"

namespace vexa::adif {
namespace {

std::string_view piece(std::string_view data, std::size_t from, std::size_t length) {
    return from >= data.size() ? std::string_view() : data.substr(from, length);
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    switch (month) {
        case 2:
            return isLeapYear(year) ? 29 : 28;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        default:
            return 31;
    }
}

}  // namespace

int wholeNumber(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty() || rest.size() > 9) {
        throw AdifError("'" + std::string(text) + "' is not a valid integer value");
    }
    int value = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') {
            throw AdifError("'" + std::string(text) + "' is not a valid integer value");
        }
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::optional<tables::CalendarDate> adifDate(std::string_view data) {
    int year = wholeNumber(piece(data, 0, 4));
    const int month = wholeNumber(piece(data, 4, 2));
    const int day = wholeNumber(piece(data, 6, 2));
    if (year >= 0 && year <= 99) {
        year += year < 50 ? 2000 : 1900;
    }
    if (day < 1 || year < 1600 || year > 3999 || month < 1 || month > 12 ||
        day > daysInMonth(year, month)) {
        return std::nullopt;
    }
    return tables::CalendarDate{year, month, day};
}

}  // namespace vexa::adif

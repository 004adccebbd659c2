#include "convert/adif/adif_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "convert/adif/adif_error.h"
#include "tests/support/param_name.h"

namespace {

using vexa::tables::CalendarDate;

struct DateCase {
    std::string name;
    std::string data;
    std::optional<CalendarDate> date;
};

class DateConversion : public testing::TestWithParam<DateCase> {};

TEST_P(DateConversion, GivesTheDayOrNothing) {
    EXPECT_EQ(vexa::adif::adifDate(GetParam().data), GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(
    Data, DateConversion,
    testing::Values(DateCase{"plain", "20210704", CalendarDate{2021, 7, 4}},
                    DateCase{"rest_of_data_ignored", "20210704 \r\n", CalendarDate{2021, 7, 4}},
                    DateCase{"pivot_low", "00490101", CalendarDate{2049, 1, 1}},
                    DateCase{"pivot_high", "00500101", CalendarDate{1950, 1, 1}},
                    DateCase{"leading_spaces_in_pieces", "  99 1 2", CalendarDate{1999, 1, 2}},
                    DateCase{"signed_month", "2020+1+2", CalendarDate{2020, 1, 2}},
                    DateCase{"leap_day", "20000229", CalendarDate{2000, 2, 29}},
                    DateCase{"no_leap_day_in_1900", "19000229", std::nullopt},
                    DateCase{"no_leap_day_in_2021", "20210229", std::nullopt},
                    DateCase{"day_zero", "20210700", std::nullopt},
                    DateCase{"month_13", "20211301", std::nullopt},
                    DateCase{"april_31", "20210431", std::nullopt},
                    DateCase{"year_1599", "15991231", std::nullopt},
                    DateCase{"year_1600", "16000101", CalendarDate{1600, 1, 1}},
                    DateCase{"year_4000", "40000101", std::nullopt},
                    DateCase{"negative_year", "-0010101", std::nullopt},
                    DateCase{"negative_month_and_day", "2021-7-4", std::nullopt}),
    vexa::test::CaseName());

struct BadPieceCase {
    std::string name;
    std::string data;
    std::string message;
};

class DatePieceNotANumber : public testing::TestWithParam<BadPieceCase> {};

TEST_P(DatePieceNotANumber, StopsWithTheRuntimesMessage) {
    try {
        vexa::adif::adifDate(GetParam().data);
        FAIL() << "no error";
    } catch (const vexa::adif::AdifError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Data, DatePieceNotANumber,
    testing::Values(
        BadPieceCase{"hyphens", "2021-07-04", "'7-' is not a valid integer value"},
        BadPieceCase{"empty", "", "'' is not a valid integer value"},
        BadPieceCase{"short_gives_empty_day", "202107", "'' is not a valid integer value"},
        BadPieceCase{"letter_in_year", "2O210704", "'2O21' is not a valid integer value"},
        BadPieceCase{"space_after_digits", "20217 04", "'7 ' is not a valid integer value"},
        BadPieceCase{"sign_alone", "2021-+04", "'-+' is not a valid integer value"}),
    vexa::test::CaseName());

}  // namespace

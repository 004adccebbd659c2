#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace vexa::importing {

enum class DateOrder { monthDayYear, dayMonthYear, yearMonthDay };

// How source values are read and written as text. The defaults are the program's presets; the
// system's regional settings are never consulted, so an import reads the same on every machine.
struct DataFormats {
    DateOrder dateOrder = DateOrder::monthDayYear;
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    bool fourDigitYear = true;
    bool leadingZerosInDate = false;
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QString currencyString = QStringLiteral("$");
    QString booleanTrue = QStringLiteral("True");
    QString booleanFalse = QStringLiteral("False");
};

// "12/31/2024" with the presets.
QString dateText(QDate date, const DataFormats& formats);
// Hours, minutes and seconds, two digits each: "09:05:00".
QString timeText(QTime time, const DataFormats& formats);
// The shortest exact decimal with the chosen decimal separator and no thousands separator.
QString decimalText(double value, const DataFormats& formats);

// A date written in the chosen order and separator, with or without leading zeros; a time of
// day after it is ignored. Years of one or two digits fall in 1950..2049. A date in ISO form
// ("2024-12-31") is read whatever the chosen format, since it cannot be mistaken. Nothing when
// the text is not a valid date.
std::optional<QDate> parseDate(const QString& text, const DataFormats& formats);

// A number that may carry the currency string, thousands separators and a leading sign or
// parentheses for a negative amount. Nothing when the text is not a number.
std::optional<double> parseNumber(const QString& text, const DataFormats& formats);

// The true or false text, without regard to case. Nothing for any other text.
std::optional<bool> parseTruth(const QString& text, const DataFormats& formats);

}  // namespace vexa::importing

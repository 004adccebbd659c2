#include "convert/import/data_formats.h"

#include <array>
#include <charconv>
#include <cmath>

#include "convert/import/cell.h"

namespace vexa::importing {

namespace {

// At least `width` digits, zeros in front. Built by hand: these run for every date and time an
// import writes as text, where QString::arg() would cost more than the rest of the row.
void appendPadded(QString& text, int value, int width) {
    if (value < 0) {
        text += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
        return;
    }
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto length = end - digits; length < width; ++length) {
        text += QLatin1Char('0');
    }
    text += QLatin1String(digits, end);
}

void appendDayOrMonth(QString& text, int value, const DataFormats& formats) {
    appendPadded(text, value, formats.leadingZerosInDate ? 2 : 1);
}

void appendYear(QString& text, int year, const DataFormats& formats) {
    if (formats.fourDigitYear) {
        appendPadded(text, year, 4);
    } else {
        appendPadded(text, year % 100, 2);
    }
}

bool allDigits(QStringView text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar character : text) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// Of a text that allDigits() accepts, at most four digits long.
int digitsValue(QStringView digits) {
    int value = 0;
    for (const QChar digit : digits) {
        value = value * 10 + (digit.unicode() - u'0');
    }
    return value;
}

// Two-digit years are read in the century window of the other date readers of the program.
std::optional<int> yearOf(QStringView digits) {
    if (digits.size() <= 2) {
        const int year = digitsValue(digits);
        return year < 50 ? 2000 + year : 1900 + year;
    }
    if (digits.size() == 4) {
        return digitsValue(digits);
    }
    return std::nullopt;
}

std::optional<QDate> dateOf(int year, int month, int day) {
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The parts of a text split at every separator, when there are exactly three.
std::optional<std::array<QStringView, 3>> threeParts(QStringView text, QChar separator) {
    std::array<QStringView, 3> parts;
    qsizetype start = 0;
    for (std::size_t part = 0; part < 2; ++part) {
        const qsizetype end = text.indexOf(separator, start);
        if (end < 0) {
            return std::nullopt;
        }
        parts[part] = text.sliced(start, end - start);
        start = end + 1;
    }
    parts[2] = text.sliced(start);
    if (parts[2].contains(separator)) {
        return std::nullopt;
    }
    return parts;
}

std::optional<QDate> parseIsoDate(QStringView text) {
    const auto parts = threeParts(text, QLatin1Char('-'));
    if (!parts || (*parts)[0].size() != 4 || (*parts)[1].size() > 2 || (*parts)[2].size() > 2 ||
        !allDigits((*parts)[0]) || !allDigits((*parts)[1]) || !allDigits((*parts)[2])) {
        return std::nullopt;
    }
    return dateOf(digitsValue((*parts)[0]), digitsValue((*parts)[1]), digitsValue((*parts)[2]));
}

}  // namespace

QString dateText(QDate date, const DataFormats& formats) {
    QString text;
    text.reserve(10);
    switch (formats.dateOrder) {
        case DateOrder::monthDayYear:
            appendDayOrMonth(text, date.month(), formats);
            text += formats.dateSeparator;
            appendDayOrMonth(text, date.day(), formats);
            text += formats.dateSeparator;
            appendYear(text, date.year(), formats);
            break;
        case DateOrder::dayMonthYear:
            appendDayOrMonth(text, date.day(), formats);
            text += formats.dateSeparator;
            appendDayOrMonth(text, date.month(), formats);
            text += formats.dateSeparator;
            appendYear(text, date.year(), formats);
            break;
        case DateOrder::yearMonthDay:
            appendYear(text, date.year(), formats);
            text += formats.dateSeparator;
            appendDayOrMonth(text, date.month(), formats);
            text += formats.dateSeparator;
            appendDayOrMonth(text, date.day(), formats);
            break;
    }
    return text;
}

QString timeText(QTime time, const DataFormats& formats) {
    QString text;
    text.reserve(8);
    appendPadded(text, time.hour(), 2);
    text += formats.timeSeparator;
    appendPadded(text, time.minute(), 2);
    text += formats.timeSeparator;
    appendPadded(text, time.second(), 2);
    return text;
}

QString decimalText(double value, const DataFormats& formats) {
    QString text = numberText(value);
    text.replace(QLatin1Char('.'), formats.decimalSeparator);
    return text;
}

std::optional<QDate> parseDate(const QString& text, const DataFormats& formats) {
    const QStringView trimmed = QStringView(text).trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    const QStringView datePart = space < 0 ? trimmed : trimmed.first(space);
    if (const std::optional<QDate> iso = parseIsoDate(datePart)) {
        return iso;
    }
    const auto parts = threeParts(datePart, formats.dateSeparator);
    if (!parts) {
        return std::nullopt;
    }
    for (const QStringView part : *parts) {
        if (!allDigits(part) || part.size() > 4) {
            return std::nullopt;
        }
    }
    QStringView year;
    QStringView month;
    QStringView day;
    switch (formats.dateOrder) {
        case DateOrder::monthDayYear:
            month = (*parts)[0], day = (*parts)[1], year = (*parts)[2];
            break;
        case DateOrder::dayMonthYear:
            day = (*parts)[0], month = (*parts)[1], year = (*parts)[2];
            break;
        case DateOrder::yearMonthDay:
            year = (*parts)[0], month = (*parts)[1], day = (*parts)[2];
            break;
    }
    const std::optional<int> fullYear = yearOf(year);
    if (!fullYear || month.size() > 2 || day.size() > 2) {
        return std::nullopt;
    }
    return dateOf(*fullYear, digitsValue(month), digitsValue(day));
}

std::optional<double> parseNumber(const QString& text, const DataFormats& formats) {
    QString digits = text.trimmed();
    bool negative = false;
    if (digits.startsWith(QLatin1Char('(')) && digits.endsWith(QLatin1Char(')'))) {
        negative = true;
        digits = digits.mid(1, digits.size() - 2).trimmed();
    }
    if (!formats.currencyString.isEmpty()) {
        digits.remove(formats.currencyString);
    }
    if (formats.thousandSeparator != formats.decimalSeparator) {
        digits.remove(formats.thousandSeparator);
    }
    digits = digits.trimmed();
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
        negative = negative != digits.startsWith(QLatin1Char('-'));
        digits = digits.mid(1).trimmed();
    }
    if (digits.isEmpty() || !(digits[0].isDigit() || digits[0] == formats.decimalSeparator)) {
        return std::nullopt;
    }
    digits.replace(formats.decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<bool> parseTruth(const QString& text, const DataFormats& formats) {
    const QString value = text.trimmed();
    if (value.compare(formats.booleanTrue, Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (value.compare(formats.booleanFalse, Qt::CaseInsensitive) == 0) {
        return false;
    }
    return std::nullopt;
}

}  // namespace vexa::importing

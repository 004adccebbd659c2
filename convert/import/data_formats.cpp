#include "convert/import/data_formats.h"

#include <QStringList>
#include <cmath>

#include "convert/import/cell.h"

namespace vexa::importing {

namespace {

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString dayOrMonthText(int value, const DataFormats& formats) {
    return formats.leadingZerosInDate ? twoDigits(value) : QString::number(value);
}

QString yearText(int year, const DataFormats& formats) {
    return formats.fourDigitYear ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'))
                                 : twoDigits(year % 100);
}

bool allDigits(const QString& text) {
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

// Two-digit years are read in the century window of the other date readers of the program.
std::optional<int> yearOf(const QString& digits) {
    if (digits.size() <= 2) {
        const int year = digits.toInt();
        return year < 50 ? 2000 + year : 1900 + year;
    }
    if (digits.size() == 4) {
        return digits.toInt();
    }
    return std::nullopt;
}

std::optional<QDate> dateOf(int year, int month, int day) {
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QDate> parseIsoDate(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3 || parts[0].size() != 4 || parts[1].size() > 2 || parts[2].size() > 2 ||
        !allDigits(parts[0]) || !allDigits(parts[1]) || !allDigits(parts[2])) {
        return std::nullopt;
    }
    return dateOf(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

}  // namespace

QString dateText(QDate date, const DataFormats& formats) {
    const QString day = dayOrMonthText(date.day(), formats);
    const QString month = dayOrMonthText(date.month(), formats);
    const QString year = yearText(date.year(), formats);
    const QString separator(formats.dateSeparator);
    switch (formats.dateOrder) {
        case DateOrder::monthDayYear:
            return month + separator + day + separator + year;
        case DateOrder::dayMonthYear:
            return day + separator + month + separator + year;
        case DateOrder::yearMonthDay:
            return year + separator + month + separator + day;
    }
    return {};
}

QString timeText(QTime time, const DataFormats& formats) {
    const QString separator(formats.timeSeparator);
    return twoDigits(time.hour()) + separator + twoDigits(time.minute()) + separator +
           twoDigits(time.second());
}

QString decimalText(double value, const DataFormats& formats) {
    QString text = numberText(value);
    text.replace(QLatin1Char('.'), formats.decimalSeparator);
    return text;
}

std::optional<QDate> parseDate(const QString& text, const DataFormats& formats) {
    const QString datePart = text.trimmed().section(QLatin1Char(' '), 0, 0);
    if (const std::optional<QDate> iso = parseIsoDate(datePart)) {
        return iso;
    }
    const QStringList parts = datePart.split(formats.dateSeparator);
    if (parts.size() != 3) {
        return std::nullopt;
    }
    for (const QString& part : parts) {
        if (!allDigits(part) || part.size() > 4) {
            return std::nullopt;
        }
    }
    QString year;
    QString month;
    QString day;
    switch (formats.dateOrder) {
        case DateOrder::monthDayYear:
            month = parts[0], day = parts[1], year = parts[2];
            break;
        case DateOrder::dayMonthYear:
            day = parts[0], month = parts[1], year = parts[2];
            break;
        case DateOrder::yearMonthDay:
            year = parts[0], month = parts[1], day = parts[2];
            break;
    }
    const std::optional<int> fullYear = yearOf(year);
    if (!fullYear || month.size() > 2 || day.size() > 2) {
        return std::nullopt;
    }
    return dateOf(*fullYear, month.toInt(), day.toInt());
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

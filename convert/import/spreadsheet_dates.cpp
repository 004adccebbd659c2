#include "convert/import/spreadsheet_dates.h"

#include <cmath>

namespace vexa::importing {

DateShown builtInDateFormat(int formatId) {
    if ((formatId >= 14 && formatId <= 17) || formatId == 22) {
        return formatId == 22 ? DateShown::dateTime : DateShown::date;
    }
    if ((formatId >= 18 && formatId <= 21) || (formatId >= 45 && formatId <= 47)) {
        return DateShown::time;
    }
    return DateShown::none;
}

DateShown dateFormatOf(const QString& formatCode) {
    // Only the first section (positive numbers) decides.
    bool hasDate = false;
    bool hasTime = false;
    bool monthMeansMinutes = false;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode[i].toLower();
        if (c == QLatin1Char(';')) {
            break;
        }
        if (c == QLatin1Char('"')) {
            i = formatCode.indexOf(QLatin1Char('"'), i + 1);
            if (i < 0) {
                break;
            }
            continue;
        }
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype close = formatCode.indexOf(QLatin1Char(']'), i);
            if (close < 0) {
                break;
            }
            const QString inside = formatCode.mid(i + 1, close - i - 1).toLower();
            if (!inside.isEmpty() &&
                (inside[0] == QLatin1Char('h') || inside[0] == QLatin1Char('m') ||
                 inside[0] == QLatin1Char('s'))) {
                hasTime = true;
                monthMeansMinutes = inside[0] == QLatin1Char('h');
            }
            i = close;
            continue;
        }
        if (c == QLatin1Char('d') || c == QLatin1Char('y')) {
            hasDate = true;
            monthMeansMinutes = false;
        } else if (c == QLatin1Char('h') || c == QLatin1Char('s')) {
            hasTime = true;
            monthMeansMinutes = c == QLatin1Char('h');
        } else if (c == QLatin1Char('m')) {
            if (!monthMeansMinutes) {
                // m after h, or before s, is minutes.
                qsizetype next = i;
                while (next < formatCode.size() && formatCode[next].toLower() == QLatin1Char('m')) {
                    ++next;
                }
                while (next < formatCode.size() && !formatCode[next].isLetter()) {
                    ++next;
                }
                if (next < formatCode.size() && formatCode[next].toLower() == QLatin1Char('s')) {
                    hasTime = true;
                } else {
                    hasDate = true;
                }
                i = next - 1;
            }
        } else if (formatCode.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            hasTime = true;
            i += 4;
        }
    }
    if (hasDate && hasTime) {
        return DateShown::dateTime;
    }
    return hasDate ? DateShown::date : hasTime ? DateShown::time : DateShown::none;
}

Cell serialDateCell(double serial, DateShown shown, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.0) {
        return Cell::fromNumber(serial);
    }
    // Julian day numbers of 1 January 1904, 30 and 31 December 1899: made once, since a sheet
    // may hold a million dates.
    static const qint64 base1904 = QDate(1904, 1, 1).toJulianDay();
    static const qint64 base1900 = QDate(1899, 12, 30).toJulianDay();
    const qint64 base = date1904 ? base1904 : serial < 61 ? base1900 + 1 : base1900;
    double days = std::floor(serial);
    auto milliseconds = static_cast<long long>(std::llround((serial - days) * 86400000.0));
    // Rounded to whole seconds, as spreadsheets show them.
    milliseconds = (milliseconds + 500) / 1000 * 1000;
    if (milliseconds >= 86400000) {
        milliseconds -= 86400000;
        days += 1;
    }
    const QDate date = QDate::fromJulianDay(base + static_cast<qint64>(days));
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds));
    const bool hasDate = shown != DateShown::time;
    const bool hasTime = shown == DateShown::time || shown == DateShown::dateTime;
    return Cell::fromDateTime(date, time, hasDate, hasTime);
}

}  // namespace vexa::importing

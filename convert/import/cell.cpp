#include "convert/import/cell.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace vexa::importing {

namespace {

// At least `width` digits, zeros in front; a negative value (a year before year one) as "-" and
// its digits.
void appendDigits(QString& text, int value, int width) {
    if (value < 0) {
        text += QLatin1Char('-');
        value = -value;
    }
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto length = end - digits; length < width; ++length) {
        text += QLatin1Char('0');
    }
    text += QLatin1String(digits, end);
}

}  // namespace

Cell Cell::fromText(QString text) {
    Cell cell;
    cell.kind = text.isEmpty() ? CellKind::empty : CellKind::text;
    cell.text = std::move(text);
    return cell;
}

Cell Cell::fromNumber(double value) {
    Cell cell;
    cell.kind = CellKind::number;
    cell.number = value;
    cell.text = numberText(value);
    return cell;
}

Cell Cell::fromDateTime(QDate date, QTime time, bool hasDate, bool hasTime) {
    Cell cell;
    cell.kind = CellKind::dateTime;
    cell.dateTime = QDateTime(date, time, Qt::UTC);
    cell.hasDate = hasDate;
    cell.hasTime = hasTime;
    // Written digit by digit: QDateTime::toString() costs more than reading a workbook's cell.
    // A cell without either part shows its date; an invalid part shows nothing.
    const bool showDate = hasDate || !hasTime;
    if ((showDate && !date.isValid()) || (hasTime && !time.isValid())) {
        return cell;
    }
    cell.text.reserve(19);
    if (showDate) {
        int year = 0;
        int month = 0;
        int day = 0;
        date.getDate(&year, &month, &day);
        appendDigits(cell.text, year, 4);
        cell.text += QLatin1Char('-');
        appendDigits(cell.text, month, 2);
        cell.text += QLatin1Char('-');
        appendDigits(cell.text, day, 2);
    }
    if (hasTime) {
        if (showDate) {
            cell.text += QLatin1Char(' ');
        }
        appendDigits(cell.text, time.hour(), 2);
        cell.text += QLatin1Char(':');
        appendDigits(cell.text, time.minute(), 2);
        cell.text += QLatin1Char(':');
        appendDigits(cell.text, time.second(), 2);
    }
    return cell;
}

Cell Cell::fromBoolean(bool value) {
    Cell cell;
    cell.kind = CellKind::boolean;
    cell.truth = value;
    cell.text = value ? QStringLiteral("True") : QStringLiteral("False");
    return cell;
}

QString numberText(double value) {
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    char buffer[64];
    const auto format =
        std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::general;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace vexa::importing

#include "convert/import/cell.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace vexa::importing {

namespace {

// At least `width` digits, zeros in front; a negative value (a year before year one) as "-" and
// its digits. Returns the end of what it wrote; `text` has room for 12 characters.
char* appendDigits(char* text, int value, int width) {
    if (value < 0) {
        *text++ = '-';
        value = -value;
    }
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto length = end - digits; length < width; ++length) {
        *text++ = '0';
    }
    return std::copy(digits, end, text);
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
    // Room for a year of up to ten digits and its sign, and the time.
    char text[40];
    char* end = text;
    if (showDate) {
        int year = 0;
        int month = 0;
        int day = 0;
        date.getDate(&year, &month, &day);
        end = appendDigits(end, year, 4);
        *end++ = '-';
        end = appendDigits(end, month, 2);
        *end++ = '-';
        end = appendDigits(end, day, 2);
    }
    if (hasTime) {
        if (showDate) {
            *end++ = ' ';
        }
        end = appendDigits(end, time.hour(), 2);
        *end++ = ':';
        end = appendDigits(end, time.minute(), 2);
        *end++ = ':';
        end = appendDigits(end, time.second(), 2);
    }
    cell.text = QString::fromLatin1(text, end - text);
    return cell;
}

Cell Cell::fromBoolean(bool value) {
    Cell cell;
    cell.kind = CellKind::boolean;
    cell.truth = value;
    cell.text = value ? QStringLiteral("True") : QStringLiteral("False");
    return cell;
}

std::string_view numberCharacters(double value, std::array<char, 64>& buffer) {
    const auto format =
        std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::general;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
    return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

QString numberText(double value) {
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    std::array<char, 64> buffer;
    const std::string_view characters = numberCharacters(value, buffer);
    return QString::fromLatin1(characters.data(), static_cast<qsizetype>(characters.size()));
}

}  // namespace vexa::importing

#include "convert/import/cell.h"

#include <charconv>
#include <cmath>

namespace vexa::importing {

Cell Cell::fromText(const QString& text) {
    Cell cell;
    cell.kind = text.isEmpty() ? CellKind::empty : CellKind::text;
    cell.text = text;
    return cell;
}

Cell Cell::fromNumber(double value) {
    Cell cell;
    cell.kind = CellKind::number;
    cell.number = value;
    cell.text = numberText(value);
    return cell;
}

Cell Cell::fromDateTime(const QDateTime& value, bool hasDate, bool hasTime) {
    Cell cell;
    cell.kind = CellKind::dateTime;
    cell.dateTime = value;
    cell.hasDate = hasDate;
    cell.hasTime = hasTime;
    if (hasDate && hasTime) {
        cell.text = value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else if (hasTime) {
        cell.text = value.time().toString(QStringLiteral("HH:mm:ss"));
    } else {
        cell.text = value.date().toString(QStringLiteral("yyyy-MM-dd"));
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

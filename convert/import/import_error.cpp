#include "convert/import/import_error.h"

namespace vexa::importing {

void failAt(const Place& place, const QString& problem) {
    QString message = place.file;
    if (!place.table.isEmpty()) {
        message += QStringLiteral(", table \"%1\"").arg(place.table);
    }
    if (place.row > 0) {
        message += QStringLiteral(", row %1").arg(place.row);
    }
    message += QStringLiteral(": ") + problem;
    throw ImportError(message.toStdString());
}

}  // namespace vexa::importing

#include "convert/import/paradox_reader.h"

#include <QByteArray>

#include "convert/import/character_set.h"
#include "convert/import/import_error.h"
#include "convert/import/table_cursor_rows.h"
#include "platform/tables/paradox_table.h"
#include "platform/tables/table_error.h"

namespace vexa::importing {

namespace {

using tables::ParadoxType;

Cell fieldCell(const tables::ParadoxTable& table, const tables::ParadoxField& field,
               const QString& characterSet, const QString& path) {
    if (table.isBlank(field.name)) {
        return Cell();
    }
    switch (field.type) {
        case ParadoxType::date: {
            const QDate date = QDate(1899, 12, 30).addDays(table.date(field.name));
            return Cell::fromDateTime(date, QTime(0, 0), true, false);
        }
        case ParadoxType::logical:
            return Cell::fromBoolean(table.boolean(field.name));
        case ParadoxType::shortInteger:
        case ParadoxType::longInteger:
        case ParadoxType::autoIncrement:
        case ParadoxType::number:
        case ParadoxType::currency:
        case ParadoxType::bcd: {
            const QString text = QString::fromLatin1(table.text(field.name)).trimmed();
            bool ok = false;
            const double value = text.toDouble(&ok);
            return ok ? Cell::fromNumber(value) : Cell::fromText(text);
        }
        case ParadoxType::binaryBlob:
        case ParadoxType::graphic:
        case ParadoxType::ole:
        case ParadoxType::bytes:
            return Cell();
        default: {
            const std::string bytes = table.text(field.name);
            return Cell::fromText(decodeText(QByteArray::fromStdString(bytes), characterSet, path));
        }
    }
}

}  // namespace

SourceTable readParadoxTable(const QString& path, const QString& characterSet) {
    try {
        tables::ParadoxTable table(path.toStdString(), tables::Access::readOnly);
        const QString textCharacterSet = tableCharacterSet(table.codePage(), characterSet);
        return tableCursorRows(table, table.header().fields,
                               [&](const tables::ParadoxField& field) {
                                   return fieldCell(table, field, textCharacterSet, path);
                               });
    } catch (const tables::TableError& error) {
        throw ImportError(error.what());
    }
}

}  // namespace vexa::importing

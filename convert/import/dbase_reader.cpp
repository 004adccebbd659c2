#include "convert/import/dbase_reader.h"

#include <QByteArray>

#include "convert/import/character_set.h"
#include "convert/import/import_error.h"
#include "convert/import/table_cursor_rows.h"
#include "platform/tables/dbase_table.h"
#include "platform/tables/table_error.h"

namespace vexa::importing {

namespace {

Cell fieldCell(const tables::DbaseTable& table, const tables::DbfField& field,
               const QString& characterSet, const QString& path) {
    if (table.isBlank(field.name)) {
        return Cell();
    }
    switch (field.type) {
        case 'D': {
            const QDate date = QDate(1899, 12, 30).addDays(table.date(field.name));
            return Cell::fromDateTime(date, QTime(0, 0), true, false);
        }
        case 'L':
            return Cell::fromBoolean(table.boolean(field.name));
        case 'N':
        case 'F': {
            const QString text = QString::fromLatin1(table.text(field.name)).trimmed();
            bool ok = false;
            const double value = text.toDouble(&ok);
            return ok ? Cell::fromNumber(value) : Cell::fromText(text);
        }
        default: {
            const std::string bytes = table.text(field.name);
            return Cell::fromText(decodeText(QByteArray::fromStdString(bytes), characterSet, path));
        }
    }
}

}  // namespace

SourceTable readDbaseTable(const QString& path, const QString& characterSet) {
    try {
        tables::DbaseTable table(path.toStdString(), "", tables::Access::readOnly);
        const QString textCharacterSet = tableCharacterSet(table.codePage(), characterSet);
        return tableCursorRows(table, table.structure().fields, [&](const tables::DbfField& field) {
            return fieldCell(table, field, textCharacterSet, path);
        });
    } catch (const tables::TableError& error) {
        throw ImportError(error.what());
    }
}

}  // namespace vexa::importing

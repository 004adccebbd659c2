#pragma once

#include <QString>

#include "convert/import/source_table.h"
#include "platform/tables/table_cursor.h"

namespace vexa::importing {

// The character set a table's text is read in: the user's choice, else the code page the table
// names (Windows-1252 when it names none).
inline QString tableCharacterSet(int codePage, const QString& chosen) {
    return !chosen.isEmpty() ? chosen : QStringLiteral("CP%1").arg(codePage > 0 ? codePage : 1252);
}

// Every record the cursor walks as a row, one column per field named as the field, each cell
// made by cellOf(field).
template <typename Fields, typename CellOf>
SourceTable tableCursorRows(tables::TableCursor& table, const Fields& fields, CellOf cellOf) {
    SourceTable result;
    for (const auto& field : fields) {
        result.columns.append(QString::fromLatin1(field.name));
    }
    for (table.first(); !table.eof(); table.next()) {
        Row row;
        for (const auto& field : fields) {
            row.push_back(cellOf(field));
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace vexa::importing

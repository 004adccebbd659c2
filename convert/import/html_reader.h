#pragma once

#include <QString>
#include <QStringList>

#include "convert/import/source_table.h"

namespace vexa::importing {

// The tables of an HTML file, each "Table N" (N from 1 in document order; a table inside a
// table counts after the one that holds it), with " (ID)" added when the table has an id.
QStringList htmlTableNames(const QString& path);

// The rows of one table (its own rows, not those of tables inside it). Cell text has its white
// space runs, non-breaking spaces included, turned into one space and trimmed. A cell spanning
// several columns or rows leaves empty cells in the places it covers, so that later cells stay
// under their own column. Every cell is text or empty.
CellGrid readHtmlTable(const QString& path, const QString& tableName);

}  // namespace vexa::importing

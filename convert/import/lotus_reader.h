#pragma once

#include <QString>
#include <QStringList>

#include "convert/import/source_table.h"

namespace vexa::importing {

// Lotus 1-2-3 (.wk1, .wks) and Quattro Pro (.wq1, .wb1) spreadsheets. These files do not say
// which code page their text is in: `codePage` names it ("CP437", "CP1252").
QStringList spreadsheetSheetNames(const QString& path, const QString& codePage);

// One sheet: text, numbers, booleans, and dates and times as the cell formats show them.
CellGrid readSpreadsheetSheet(const QString& path, const QString& sheet, const QString& codePage);

}  // namespace vexa::importing

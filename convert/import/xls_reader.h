#pragma once

#include <QString>
#include <QStringList>

#include "convert/import/source_table.h"

namespace vexa::importing {

// The sheets of an Excel 5-2003 workbook (.xls, BIFF5 to BIFF8), in the workbook's order.
QStringList xlsSheetNames(const QString& path);

// One sheet: text, numbers, and dates, times and date-times as the workbook's formats show them.
// BIFF keeps booleans as numbers 0 and 1; they come back as numbers.
CellGrid readXlsSheet(const QString& path, const QString& sheet);

}  // namespace vexa::importing

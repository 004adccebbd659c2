#pragma once

#include <QString>
#include <QStringList>

#include "convert/import/source_table.h"
#include "convert/import/xlsx_cells.h"

namespace vexa::importing {

// The sheets of an Excel workbook (.xlsx), in the workbook's order.
QStringList xlsxSheetNames(const QString& path);

// One sheet: shared and inline strings as text, numbers, booleans, formula results as stored,
// numbers whose format shows a date or time as date-time cells, error values as their text.
CellGrid readXlsxSheet(const QString& path, const QString& sheet);

// The same rows handed on one at a time while the sheet is read (see streamSheetCells()).
void streamXlsxSheet(const QString& path, const QString& sheet, const GridRowReceiver& receiver);

}  // namespace vexa::importing

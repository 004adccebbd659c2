#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "convert/import/source_table.h"
#include "convert/import/spreadsheet_dates.h"
#include "convert/import/xml_events.h"

namespace vexa::importing {

// Where a worksheet part comes from, for the messages about it.
struct SheetPart {
    QString path;   // the workbook file
    QString sheet;  // the sheet's name
    QString part;   // the part's name inside the workbook
};

// The texts of a shared string table (the <si> elements): each the text of its <t> elements,
// phonetic runs (<rPh>) left out.
QStringList readSharedStrings(const XmlByteSource& xml, const SheetPart& where);

// What the cells of a sheet refer to elsewhere in the workbook.
struct SheetContext {
    const QStringList& sharedStrings;
    const std::vector<DateShown>& styleDates;  // by style index
    bool date1904 = false;
};

// The cells of one worksheet part: shared and inline strings as text, numbers, booleans, formula
// results as stored, numbers whose style shows a date or time as date-time cells, error values as
// their text. Cells without a reference follow the one before them in their row.
CellGrid readSheetCells(const XmlByteSource& xml, const SheetContext& context,
                        const SheetPart& where);

// The same cells handed on row by row while the part is read, so that a sheet need not be held
// whole. The part is parsed on the calling thread: run it on a thread of its own (readRowsAhead)
// to store the rows meanwhile. A cell of a row already handed on (a sheet whose rows are out of
// order) is an ImportError.
void streamSheetCells(const XmlByteSource& xml, const SheetContext& context, const SheetPart& where,
                      const GridRowReceiver& receiver);

}  // namespace vexa::importing

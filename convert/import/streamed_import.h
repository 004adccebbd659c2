#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "convert/import/import_definition.h"
#include "convert/import/row_storing.h"
#include "platform/tables/dbf_structure.h"
#include "platform/tables/table_cursor.h"

namespace vexa::importing {

// Chooses the mapping once the source's column names are known; may throw ImportError.
using MappingChoice = std::function<Mapping(const QStringList& columns)>;

// Reads the definition's table and stores each row as soon as it has been read, so that reading
// a large workbook and storing its rows go on side by side (its parser runs on threads of its
// own). Only the column names the header row gives are known before the rows: a mapped column
// "Field N" beyond them is the Nth cell of each row, and a row without it leaves its field blank.
// The progress is told the rows done with a total of 0, since the total is not known before the
// end. An error before the first row could be stored (the file, the sheet, the mapping) is
// thrown as readDefinedTable() and RowConverter throw it, with nothing stored; an error of the
// source met later ends the import as failed, keeping the rows stored before, as a table error
// does.
ImportOutcome importDefinedTable(const ImportDefinition& definition,
                                 const MappingChoice& chooseMapping,
                                 const std::vector<tables::DbfField>& fields, int codePage,
                                 tables::TableCursor& destination,
                                 const ImportProgress& progress = {});

}  // namespace vexa::importing

#pragma once

#include <functional>
#include <istream>
#include <string>

#include "platform/tables/table_cursor.h"

namespace vexa::tools {

// Appends CSV records through a table's cursor: a header row of field names, then one row per
// record, in UTF-8, written in the table's code page. A header naming a field the table lacks is
// an error naming it; a row of another width stops the run. Prints how many records were appended
// and returns the tool's exit code.
int appendCsvRecords(tables::TableCursor& table, const std::string& fileName,
                     const std::function<bool(const std::string&)>& hasField, std::istream& in);

}  // namespace vexa::tools

#pragma once

#include "convert/walk_progress.h"
#include "platform/tables/table_cursor.h"

namespace vexa::convert {

// Deletes every record of the work area, one by one through its cursor, in the cursor's order;
// the progress position before each deletion is the number of records deleted so far.
// The user was warned that all records go, so the duplicate filter is switched off for the erase
// and switched back to duplicateFilterOn afterwards. An empty work area is left untouched and the
// progress is not set. A deletion the table refuses ends the erase with its error; the records
// deleted before it stay deleted.
void eraseWorkArea(tables::TableCursor& workArea, bool duplicateFilterOn,
                   const WalkProgress& progress);

}  // namespace vexa::convert

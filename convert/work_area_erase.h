#pragma once

#include <cstddef>
#include <functional>

#include "platform/tables/table_cursor.h"

namespace vexa::convert {

// Where the erase shows how far it has come: the range is set once, then the position before
// each deletion (the number of records deleted so far).
struct EraseProgress {
    std::function<void(std::size_t recordCount)> setRange;
    std::function<void(std::size_t deleted)> setPosition;
};

// Deletes every record of the work area, one by one through its cursor, in the cursor's order.
// The user was warned that all records go, so the duplicate filter is switched off for the erase
// and switched back to duplicateFilterOn afterwards. An empty work area is left untouched and the
// progress is not set. A deletion the table refuses ends the erase with its error; the records
// deleted before it stay deleted.
void eraseWorkArea(tables::TableCursor& workArea, bool duplicateFilterOn,
                   const EraseProgress& progress);

}  // namespace vexa::convert

#pragma once

#include <QString>

#include "convert/import/source_table.h"

namespace vexa::importing {

// A Paradox table (.db), opened read-only: one column per field in key order (record order for
// an unkeyed table); dates, logical fields and numbers typed; memos as text; blank fields and
// binary large objects empty. Text is read in `characterSet`, or in the table's code page when
// that is empty.
SourceTable readParadoxTable(const QString& path, const QString& characterSet);

}  // namespace vexa::importing

#pragma once

#include <QString>

#include "convert/import/source_table.h"

namespace vexa::importing {

// A dBASE table (.dbf), opened read-only: one column per field, named like it; dates, logical
// fields and numbers typed; blank fields empty. Text is read in `characterSet`; when that is
// empty, in the code page the table names (Windows-1252 when it names none). Tables written by
// other programs do not always hold what their header says, so the user's choice wins.
SourceTable readDbaseTable(const QString& path, const QString& characterSet);

}  // namespace vexa::importing

#pragma once

#include <QString>
#include <QStringList>

#include "convert/import/source_table.h"

namespace vexa::importing {

// The user tables of an Access database (.mdb, .accdb), system tables left out.
QStringList accessTableNames(const QString& path);

// One table: one column per field, named like it; numbers, yes/no fields as booleans, dates
// and times (from the stored day number, so dates before 1900 come out right), text and memo
// fields as text; binary fields are left empty.
SourceTable readAccessTable(const QString& path, const QString& table);

}  // namespace vexa::importing

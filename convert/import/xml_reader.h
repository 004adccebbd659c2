#pragma once

#include <QString>

#include "convert/import/source_table.h"

namespace vexa::importing {

struct XmlTags {
    QString records = QStringLiteral("RECORDS");
    QString record = QStringLiteral("RECORD");
    QString row = QStringLiteral("ROW");
};

// One row per element named like `record` or `row` (without regard to case) that holds no
// further such element; its attributes and child elements are its fields, named after them, in
// the order they first appear in the file. `records` names the element that holds the rows; the
// rows are looked for anywhere, so a file without it reads as well. A field that a row lacks is
// empty. Every cell is text or empty.
SourceTable readXmlFile(const QString& path, const XmlTags& tags);

}  // namespace vexa::importing

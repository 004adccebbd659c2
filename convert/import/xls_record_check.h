#pragma once

#include <QByteArray>
#include <QString>

namespace vexa::importing {

// FreeXL 1.0.6 trusts the lengths a damaged file gives for its texts (directory entry names,
// cell labels) and reads past them. Before FreeXL sees a workbook, this walks its compound file
// to the workbook stream, checking the directory entry names on the way, and checks that every
// record fits in the stream and that the text of every cell label, sheet name and number format
// fits in its record. Throws
// ImportError naming `file` when one does not; a file that is no compound file is left for
// FreeXL to refuse.
void checkXlsRecords(const QByteArray& bytes, const QString& file);

}  // namespace vexa::importing

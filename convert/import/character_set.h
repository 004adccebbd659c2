#pragma once

#include <QByteArray>
#include <QString>

namespace vexa::importing {

// Text in the named character set ("UTF-8", "Windows-1252", "CP437", "ISO-8859-1", any name
// iconv knows). A byte-order mark at the start overrides the choice and is dropped. Bytes that
// are not valid in the character set throw ImportError naming `file` and the byte offset.
QString decodeText(const QByteArray& bytes, const QString& characterSet, const QString& file);

}  // namespace vexa::importing

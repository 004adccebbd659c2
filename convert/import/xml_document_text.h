#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

namespace vexa::importing {

// A document's bytes as UTF-8 without a byte order mark: UTF-8 as it is, UTF-16 by its byte order
// mark, any other encoding by the name in the XML declaration. Nothing when the declaration names
// an encoding this system does not know; `encoding` then holds that name.
std::optional<QByteArray> xmlDocumentUtf8(const QByteArray& document, QString& encoding);

// Where the first byte lies that is not valid UTF-8 or starts a character that XML does not allow
// in a document (control characters other than tab and line ends, U+FFFE and U+FFFF); nothing
// when there is none.
std::optional<std::size_t> firstDisallowedByte(const QByteArray& utf8);

}  // namespace vexa::importing

#include "convert/import/xml_document_text.h"

#include <QStringDecoder>
#include <cstdint>
#include <cstring>

namespace vexa::importing {

namespace {

// The encoding that an XML declaration at the start names; empty when there is none.
QByteArray declaredEncoding(const QByteArray& document) {
    if (!document.startsWith("<?xml")) {
        return {};
    }
    const qsizetype end = document.indexOf("?>");
    if (end < 0) {
        return {};
    }
    const QByteArray declaration = document.first(end);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0) {
        return {};
    }
    at += 8;
    const auto skipSpace = [&] {
        while (at < declaration.size() && std::strchr(" \t\r\n", declaration[at]) != nullptr &&
               declaration[at] != '\0') {
            ++at;
        }
    };
    skipSpace();
    if (at >= declaration.size() || declaration[at] != '=') {
        return {};
    }
    ++at;
    skipSpace();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return {};
    }
    const qsizetype close = declaration.indexOf(declaration[at], at + 1);
    return close < 0 ? QByteArray() : declaration.sliced(at + 1, close - at - 1);
}

// The decoder is made here and never moved: one that Qt runs on ICU must stay where it was made.
template <typename Encoding>
QByteArray decoded(Encoding encoding, QByteArrayView bytes) {
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(bytes);
    return text.toUtf8();
}

// Bytes from 0x20 to 0x7F, eight at a time.
bool plainAscii(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    constexpr std::uint64_t high = 0x8080808080808080ull;
    constexpr std::uint64_t spaces = 0x2020202020202020ull;
    // A byte below 0x20 borrows and sets its top bit in word - spaces.
    return ((word | (word - spaces)) & high) == 0;
}

bool allowedControl(unsigned char byte) {
    return byte == '\t' || byte == '\n' || byte == '\r';
}

}  // namespace

std::optional<QByteArray> xmlDocumentUtf8(const QByteArray& document, QString& encoding) {
    if (document.startsWith("\xFF\xFE")) {
        return decoded(QStringDecoder::Utf16LE, document.sliced(2));
    }
    if (document.startsWith("\xFE\xFF")) {
        return decoded(QStringDecoder::Utf16BE, document.sliced(2));
    }
    if (document.startsWith("\xEF\xBB\xBF")) {
        return document;
    }
    const QByteArray name = declaredEncoding(document);
    if (name.isEmpty() || name.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
        name.compare("UTF8", Qt::CaseInsensitive) == 0) {
        return document;
    }
    if (!QStringDecoder(name.constData()).isValid()) {
        encoding = QString::fromLatin1(name);
        return std::nullopt;
    }
    return decoded(name.constData(), document);
}

std::optional<std::size_t> firstDisallowedByte(const QByteArray& utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.constData());
    const auto size = static_cast<std::size_t>(utf8.size());
    std::size_t at = 0;
    while (at < size) {
        if (at + 8 <= size && plainAscii(utf8.constData() + at)) {
            at += 8;
            continue;
        }
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            if (lead < 0x20 && !allowedControl(lead)) {
                return at;
            }
            ++at;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return at;
        }
        if (at + length > size) {
            return at;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((bytes[at + i] & 0xC0) != 0x80) {
                return at;
            }
            code = (code << 6) | (bytes[at + i] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            code == 0xFFFE || code == 0xFFFF) {
            return at;
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace vexa::importing

#include "platform/ui/single_byte_text.h"

#include <QStringDecoder>

namespace vexa::ui {

namespace {

// A table that names no code page holds windows-1252 text.
QByteArray converterName(int codePage) {
    return QByteArray::fromStdString("windows-" + std::to_string(codePage != 0 ? codePage : 1252));
}

}  // namespace

QString fromCodePage(std::string_view bytes, int codePage) {
    QStringDecoder decoder(converterName(codePage).constData());
    if (!decoder.isValid()) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string toCodePage(const QString& text, int codePage) {
    return CodePageEncoder(codePage).encode(text);
}

CodePageEncoder::CodePageEncoder(int codePage)
    : name_(converterName(codePage)),
      encoder_(std::make_unique<QStringEncoder>(name_.constData())),
      latin1Upper_(codePage == 1252 || codePage == 0) {}

std::string CodePageEncoder::encode(QStringView text) {
    // Every Windows code page writes ASCII as it is, and windows-1252 writes U+00A0 to U+00FF as
    // their own numbers; most texts need nothing else, and no converter.
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t character = text[i].unicode();
        if (character >= 0x80 && !(latin1Upper_ && character >= 0xA0 && character <= 0xFF)) {
            return byConverter(text);
        }
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(character);
    }
    return bytes;
}

std::string CodePageEncoder::byConverter(QStringView text) {
    if (!encoder_->isValid()) {
        std::string bytes;
        for (const QChar character : text) {
            bytes += character.unicode() < 0x100 ? static_cast<char>(character.unicode()) : '?';
        }
        return bytes;
    }
    const QByteArray encoded = encoder_->encode(text);
    if (!encoder_->hasError() && encoded.size() == text.size()) {
        return encoded.toStdString();
    }
    // Some character is missing from the code page: one at a time, each missing one as "?". A
    // failed conversion leaves its error, or half a surrogate pair, in the converter, and
    // resetState() does not bring every converter back, so such a converter is opened afresh.
    encoder_ = std::make_unique<QStringEncoder>(name_.constData());
    std::string bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray one = encoder_->encode(text.mid(i, length));
        if (!encoder_->hasError() && one.size() == 1) {
            bytes += one.front();
        } else {
            bytes += '?';
            encoder_ = std::make_unique<QStringEncoder>(name_.constData());
        }
        i += length - 1;
    }
    return bytes;
}

}  // namespace vexa::ui

#include "platform/ui/single_byte_text.h"

#include <QStringDecoder>

namespace vexa::ui {

QString fromCodePage(std::string_view bytes, int codePage) {
    QStringDecoder decoder(("windows-" + std::to_string(codePage)).c_str());
    if (!decoder.isValid()) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string toCodePage(const QString& text, int codePage) {
    const QByteArray name = ("windows-" + std::to_string(codePage)).c_str();
    QStringEncoder whole(name.constData());
    if (!whole.isValid()) {
        std::string bytes;
        for (const QChar character : text) {
            bytes += character.unicode() < 0x100 ? static_cast<char>(character.unicode()) : '?';
        }
        return bytes;
    }
    const QByteArray encoded = whole.encode(text);
    if (!whole.hasError() && encoded.size() == text.size()) {
        return encoded.toStdString();
    }
    // Some character is missing from the code page: one at a time, each missing one as "?".
    std::string bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder single(name.constData());
        const QByteArray one = single.encode(QStringView(text).mid(i, length));
        bytes += !single.hasError() && one.size() == 1 ? one.front() : '?';
        i += length - 1;
    }
    return bytes;
}

}  // namespace vexa::ui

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

}  // namespace vexa::ui

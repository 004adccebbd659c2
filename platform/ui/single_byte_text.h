#pragma once

#include <QString>
#include <QStringEncoder>
#include <memory>
#include <string>
#include <string_view>

namespace vexa::ui {

// Text of the logger's files, single bytes in a Windows code page (1252 unless the file names
// another; 0, a file that names none, is 1252 too), as Qt shows it. Bytes the code page leaves
// undefined come out as replacement marks.
QString fromCodePage(std::string_view bytes, int codePage = 1252);

// The other way: a character the code page lacks becomes "?", so that every character takes
// exactly one byte and a field's width never cuts one in half.
std::string toCodePage(const QString& text, int codePage = 1252);

// toCodePage() for many texts, such as the values of an import: opening the code page's
// converter costs far more than converting a short text, so it is opened once.
class CodePageEncoder {
public:
    explicit CodePageEncoder(int codePage = 1252);
    std::string encode(QStringView text);

private:
    std::string byConverter(QStringView text);

    QByteArray name_;
    // On the heap: a converter that Qt runs on ICU must stay where it was made, while this
    // encoder may move.
    std::unique_ptr<QStringEncoder> encoder_;
    bool latin1Upper_;
};

}  // namespace vexa::ui

#pragma once

#include <QString>
#include <string_view>

namespace vexa::ui {

// Text of the logger's files, single bytes in a Windows code page (1252 unless the file names
// another), as Qt shows it. Bytes the code page leaves undefined come out as replacement marks.
QString fromCodePage(std::string_view bytes, int codePage = 1252);

}  // namespace vexa::ui

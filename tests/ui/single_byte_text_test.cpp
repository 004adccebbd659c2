#include "platform/ui/single_byte_text.h"

#include <gtest/gtest.h>

namespace vexa::ui {
namespace {

TEST(SingleByteText, WindowsCodePageBothWays) {
    const std::string bytes = "J\xf6rg \x80 \x93quoted\x94";
    const QString text = fromCodePage(bytes);
    EXPECT_EQ(text, QString::fromUtf8("J\u00f6rg \u20ac \u201cquoted\u201d"));
    EXPECT_EQ(toCodePage(text), bytes);
}

TEST(SingleByteText, CharactersTheCodePageLacksBecomeOneQuestionMarkEach) {
    EXPECT_EQ(toCodePage(QString::fromUtf8("\u4e2d\u6587 \U0001F600 \u0416")), "?? ? ?");
    EXPECT_EQ(toCodePage(QString::fromUtf8("\u0416"), 1251), "\xc6");
    EXPECT_EQ(toCodePage(QString()), "");
}

}  // namespace
}  // namespace vexa::ui

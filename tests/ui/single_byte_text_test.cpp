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

// One encoder for a run of texts gives what a fresh conversion of each gives: a text with a
// missing character or a cut-off surrogate pair leaves nothing behind for the texts after it.
TEST(SingleByteText, EncoderGivesEachTextOfARunAsOnItsOwn) {
    const QString texts[] = {QString::fromUtf8("J\u00f6rg"),
                             QString::fromUtf8("\u0141ukasz \u20ac"),
                             QStringLiteral("K1AB"),
                             QString(QChar(0xD83D)),
                             QString::fromUtf8("Z\u00fcrich"),
                             QString::fromUtf8("\U0001F600x"),
                             QString()};
    CodePageEncoder encoder(1252);
    std::vector<std::string> run;
    for (const QString& text : texts) {
        run.push_back(encoder.encode(text));
    }
    EXPECT_EQ(run, (std::vector<std::string>{"J\xf6rg", "?ukasz \x80", "K1AB", "?", "Z\xfcrich",
                                             "?x", ""}));
}

// Each character a code page defines is written back as its byte, whether the encoder knows it
// without a converter (ASCII, and Latin-1 letters in windows-1252) or asks the converter.
TEST(SingleByteText, EveryDefinedByteComesBack) {
    for (const int codePage : {1252, 1250, 1251}) {
        CodePageEncoder encoder(codePage);
        for (int byte = 1; byte < 256; ++byte) {
            const std::string one(1, static_cast<char>(byte));
            const QString character = fromCodePage(one, codePage);
            if (character != QString(QChar::ReplacementCharacter)) {
                EXPECT_EQ(encoder.encode(character), one) << codePage << " byte " << byte;
            }
        }
    }
}

}  // namespace
}  // namespace vexa::ui

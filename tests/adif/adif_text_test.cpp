#include "convert/adif/adif_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "convert/adif/adif_error.h"
#include "convert/adif/field_list.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_folder.h"

namespace {

using vexa::adif::AdifError;
using vexa::test::TempFolder;
using vexa::test::writeBytes;

TEST(RecordsPart, CutsHeaderAndTailKeepingOneCharacterAfterTheLastMarker) {
    EXPECT_EQ(vexa::adif::recordsPart("hdr<EOH>\r\n<A:1>x<eor>\r\n<A:1>y"), "\r\n<A:1>x<eor>\r");
    EXPECT_EQ(vexa::adif::recordsPart("<A:1>x<EOR>"), "<A:1>x<EOR>");
    EXPECT_EQ(vexa::adif::recordsPart("<A:1>x"), "<A:1>x");
}

struct Utf8Case {
    std::string name;
    std::string bytes;
    bool utf8;
};

class Utf8Detection : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Detection, TellsUtf8FromSingleByteText) {
    EXPECT_EQ(vexa::adif::isUtf8Text(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Detection,
    testing::Values(Utf8Case{"ascii_only", "<NAME:4>Jorg<EOR>", false},
                    Utf8Case{"byte_order_mark", "\xEF\xBB\xBF<NAME:4>Jorg<EOR>", true},
                    Utf8Case{"two_byte_umlaut", "<NAME:5>J\xC3\xB6rg<EOR>", true},
                    Utf8Case{"latin1_umlaut", "<NAME:4>J\xF6rg<EOR>", false},
                    Utf8Case{"mixed_valid_and_latin1", "J\xC3\xB6rg J\xF6rg", false},
                    Utf8Case{"cut_sequence_at_end", "J\xC3", false},
                    Utf8Case{"overlong_form", "\xC0\xAF", false},
                    Utf8Case{"four_byte_emoji", "\xF0\x9F\x93\xBB", true}),
    vexa::test::CaseName());

TEST(ReadAdifFile, MissingFileNamesIt) {
    const TempFolder folder;
    try {
        vexa::adif::readAdifFile(folder / "absent.adi");
        FAIL() << "no error";
    } catch (const AdifError& error) {
        EXPECT_EQ(std::string(error.what()), "File not found: " + (folder / "absent.adi").string());
    }
}

TEST(ReadAdifFile, FileTooLargeIsRefusedBeforeAnythingIsRead) {
    const TempFolder folder;
    const auto big = folder / "big.adi";
    { std::ofstream(big, std::ios::binary).put('<'); }
    std::filesystem::resize_file(big, vexa::adif::largestAdifFile + 1);  // sparse: no disk used
    try {
        vexa::adif::readAdifFile(big);
        FAIL() << "no error";
    } catch (const AdifError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(big.string() + " is too large to load: 2147483648 bytes"),
                  std::string::npos)
            << message;
    }
}

TEST(ReadAdifFile, ReadsEveryByte) {
    const TempFolder folder;
    std::string bytes;
    for (int i = 0; i < 70000; ++i) {
        bytes += static_cast<char>(i % 256);
    }
    writeBytes(folder / "bytes.adi", bytes);
    EXPECT_EQ(vexa::adif::readAdifFile(folder / "bytes.adi"), bytes);
}

struct FieldListCase {
    std::string name;
    std::string text;
    std::vector<std::string> names;
};

class FieldListLines : public testing::TestWithParam<FieldListCase> {};

TEST_P(FieldListLines, EachLineExactlyAsWritten) {
    const TempFolder folder;
    writeBytes(folder / "MyFields.txt", GetParam().text);
    EXPECT_EQ(vexa::adif::readFieldList(folder / "MyFields.txt"), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FieldListLines,
    testing::Values(FieldListCase{"crlf", "Callsign\r\nDate\r\n", {"Callsign", "Date"}},
                    FieldListCase{"lf", "Callsign\nDate", {"Callsign", "Date"}},
                    FieldListCase{"cr", "Callsign\rDate\r", {"Callsign", "Date"}},
                    FieldListCase{"blanks_kept", " Name \r\n\r\nMode", {" Name ", "", "Mode"}},
                    FieldListCase{"empty", "", {}}),
    vexa::test::CaseName());

TEST(FieldList, MissingFileGivesTheMessage) {
    const TempFolder folder;
    try {
        vexa::adif::readFieldList(folder / "MyFields.txt");
        FAIL() << "no error";
    } catch (const AdifError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file " + (folder / "MyFields.txt").string());
    }
}

}  // namespace

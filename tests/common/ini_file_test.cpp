#include "common/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/settings_file.h"
#include "platform/host/program_folder.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_folder.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

TEST(IniFileRead, MissingFileGivesEveryDefault) {
    TempFolder folder;
    const IniFile ini(folder / "Vexa.ini");
    EXPECT_EQ(ini.readString("Online", "HomePort", "21"), "21");
    EXPECT_EQ(ini.readString("Online", "HomeURL", ""), "");
    EXPECT_EQ(ini.readInteger("ccL Position", "Top", 7), 7);
    EXPECT_FALSE(fs::exists(folder / "Vexa.ini"));
}

TEST(IniFileRead, EmptyValueIsReturnedInsteadOfDefault) {
    TempFolder folder;
    writeBytes(folder / "Vexa.ini", "[Online]\r\nHomePort=\r\n");
    EXPECT_EQ(IniFile(folder / "Vexa.ini").readString("Online", "HomePort", "21"), "");
}

TEST(IniFileRead, ValuesAreCutTo2047Characters) {
    TempFolder folder;
    const std::string longValue(5000, 'v');
    writeBytes(folder / "Vexa.ini", "[a]\nlong=" + longValue + "\nafter=ok\n");
    const IniFile ini(folder / "Vexa.ini");
    EXPECT_EQ(ini.readString("a", "long", ""), std::string(2047, 'v'));
    EXPECT_EQ(ini.readString("a", "after", ""), "ok");
    EXPECT_EQ(ini.readString("a", "missing", longValue), std::string(2047, 'v'));
}

TEST(IniFileRead, EveryReadSeesTheFileAsItIsNow) {
    TempFolder folder;
    const IniFile ini(folder / "Vexa.ini");
    writeBytes(folder / "Vexa.ini", "[a]\nx=1\n");
    EXPECT_EQ(ini.readString("a", "x", ""), "1");
    writeBytes(folder / "Vexa.ini", "[a]\nx=2\n");
    EXPECT_EQ(ini.readString("a", "x", ""), "2");
}

struct IntegerCase {
    const char* name;
    const char* text;  // nullptr: the key is missing
    int expected;      // with the default -99
};

class IniFileInteger : public testing::TestWithParam<IntegerCase> {};

TEST_P(IniFileInteger, ReadsWholeNumbersOrTheDefault) {
    TempFolder folder;
    const IntegerCase& c = GetParam();
    writeBytes(folder / "Vexa.ini",
               c.text ? std::string("[ccL Position]\r\nTop=") + c.text + "\r\n" : "");
    EXPECT_EQ(IniFile(folder / "Vexa.ini").readInteger("ccL Position", "Top", -99), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileInteger,
    testing::Values(
        IntegerCase{"decimal", "120", 120}, IntegerCase{"negative", "-15", -15},
        IntegerCase{"plus sign", "+15", 15}, IntegerCase{"hex lower x", "0x20", 32},
        IntegerCase{"hex upper X", "0X1f", 31}, IntegerCase{"hex wraps", "0xFFFFFFFF", -1},
        IntegerCase{"hex too long", "0x100000000", -99}, IntegerCase{"bare 0x", "0x", -99},
        IntegerCase{"hex digits bad", "0x2G", -99}, IntegerCase{"letters", "abc", -99},
        IntegerCase{"trailing letters", "12abc", -99}, IntegerCase{"dollar hex", "$20", -99},
        IntegerCase{"largest", "2147483647", 2147483647},
        IntegerCase{"overflow", "2147483648", -99}, IntegerCase{"empty", "", -99},
        IntegerCase{"blanks trimmed", "  64 ", 64}, IntegerCase{"missing", nullptr, -99}),
    test::CaseName());

TEST(IniFileWrite, CreatesFileSectionAndKey) {
    TempFolder folder;
    IniFile ini(folder / "Vexa.ini");
    ini.writeInteger("ccL Position", "Top", -12);
    ini.writeInteger("ccL Position", "Left", 300);
    ini.writeString("BackupSettings", "BackupInterval", "abc");
    EXPECT_EQ(readBytes(folder / "Vexa.ini"),
              "[ccL Position]\r\nTop=-12\r\nLeft=300\r\n\r\n"
              "[BackupSettings]\r\nBackupInterval=abc\r\n");
    EXPECT_EQ(ini.readInteger("ccl position", "top", 0), -12);
    EXPECT_EQ(ini.readString("BackupSettings", "BackupInterval", "7"), "abc");
}

TEST(IniFileWrite, KeepsEveryOtherByteAndNoTemporaryFile) {
    TempFolder folder;
    const std::string before =
        "; logger settings\n[Online]\nHomeURL = ftp.example.org\n\n[ccL Position]\nTop=5\n"
        "Left=6\n; trailing comment";
    writeBytes(folder / "Vexa.ini", before);
    IniFile(folder / "Vexa.ini").writeInteger("ccL Position", "Top", 17);
    std::string expected = before;
    expected.replace(expected.find("Top=5"), 5, "Top=17");
    EXPECT_EQ(readBytes(folder / "Vexa.ini"), expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(IniFileWrite, KeepsPermissionsAndWritesThroughSymbolicLink) {
    TempFolder folder;
    writeBytes(folder / "real.ini", "[a]\nx=1\n");
    fs::permissions(folder / "real.ini", fs::perms(0640));
    fs::create_symlink(folder / "real.ini", folder / "Vexa.ini");
    IniFile(folder / "Vexa.ini").writeString("a", "x", "2");
    EXPECT_TRUE(fs::is_symlink(folder / "Vexa.ini"));
    EXPECT_EQ(readBytes(folder / "real.ini"), "[a]\nx=2\n");
    EXPECT_EQ(fs::status(folder / "real.ini").permissions(), fs::perms(0640));
}

TEST(IniFileWrite, ReadOnlyFileIsRefusedAndLeftAlone) {
    TempFolder folder;
    const fs::path path = folder / "Vexa.ini";
    writeBytes(path, "[a]\r\nx=1\r\n");
    fs::permissions(path, fs::perms(0444));
    IniFile ini(path);
    try {
        ini.writeString("a", "x", "2");
        FAIL() << "a read-only file was written";
    } catch (const SettingsWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path.string());
    }
    EXPECT_EQ(readBytes(path), "[a]\r\nx=1\r\n");
}

TEST(IniFileWrite, MissingFolderIsRefused) {
    TempFolder folder;
    const fs::path path = folder / "gone" / "Vexa.ini";
    IniFile ini(path);
    EXPECT_THROW(ini.writeInteger("a", "x", 1), SettingsWriteError);
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

TEST(IniFileWrite, TextThatWouldMakeNewLinesIsRefused) {
    TempFolder folder;
    const fs::path path = folder / "Vexa.ini";
    writeBytes(path, "[FileLocations]\r\nBackup=C:\\Vexa\r\n");
    IniFile ini(path);
    using namespace std::string_literals;
    for (const std::string& value : {"x\r\n[Online]\r\nHomeURL=evil"s, "a\nb"s, "a\rb"s, "a\0b"s}) {
        EXPECT_THROW(ini.writeString("FileLocations", "Backup", value), SettingsWriteError);
    }
    EXPECT_THROW(ini.writeString("File]Locations", "Backup", "x"), SettingsWriteError);
    EXPECT_THROW(ini.writeString("FileLocations", "Back=up", "x"), SettingsWriteError);
    EXPECT_THROW(ini.writeString("FileLocations", "", "x"), SettingsWriteError);
    EXPECT_EQ(readBytes(path), "[FileLocations]\r\nBackup=C:\\Vexa\r\n");
}

TEST(IniFileWrite, LongValueIsStoredWholeAndReadBackCut) {
    TempFolder folder;
    IniFile ini(folder / "Vexa.ini");
    const std::string longValue(5000, 'q');
    ini.writeString("a", "x", longValue);
    EXPECT_NE(readBytes(folder / "Vexa.ini").find(longValue), std::string::npos);
    EXPECT_EQ(ini.readString("a", "x", "").size(), IniFile::maxValueLength);
}

TEST(SettingsFile, LivesInTheProgramFolder) {
    const std::string folder = host::programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(folder + "common_tests"));
    EXPECT_EQ(openSettingsFile(folder).path(), fs::path(folder + "Vexa.ini"));
}

}  // namespace
}  // namespace vexa

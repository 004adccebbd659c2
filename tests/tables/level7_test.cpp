// A level-7 table (48-byte field descriptors from 0x44, the language driver named in the header)
// reads and takes new records in its own level.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/tables/dbase_table.h"
#include "platform/tables/table_error.h"
#include "tests/support/temp_folder.h"

namespace vexa::tables {
namespace {

std::string level7Table() {
    std::string h(0x44, '\0');
    h[0] = 0x04;
    h[1] = 120, h[2] = 5, h[3] = 6;
    h[4] = 1;  // one record
    const int headerLength = 0x44 + 2 * 48 + 1;
    h[8] = static_cast<char>(headerLength), h[9] = static_cast<char>(headerLength >> 8);
    h[10] = 1 + 12 + 1;  // record length
    std::string driver = "DBWINUS0";
    h.replace(0x20, driver.size(), driver);
    const auto descriptor = [](const std::string& name, char type, int length) {
        std::string d(48, '\0');
        d.replace(0, name.size(), name);
        d[32] = type;
        d[33] = static_cast<char>(length);
        return d;
    };
    h += descriptor("LongFieldNameOfTwentyFive", 'C', 12);
    h += descriptor("Active", 'L', 1);
    h += '\x0D';
    h += " hello world T";
    h += '\x1A';
    return h;
}

TEST(Level7Table, ReadsItsFieldsAndAppendsInItsOwnLevel) {
    test::TempFolder folder;
    const std::filesystem::path dbf = folder / "seven.dbf";
    test::writeBytes(dbf, level7Table());
    {
        DbaseTable table(dbf, "", Access::readWrite);
        EXPECT_EQ(table.structure().level, 7);
        EXPECT_EQ(table.codePage(), 1252);
        EXPECT_EQ(table.text("longfieldnameoftwentyfive"), "hello world");
        EXPECT_TRUE(table.boolean("ACTIVE"));
        table.append();
        table.setText("LongFieldNameOfTwentyFive", "second record here");
        table.post();
    }
    const std::string bytes = test::readBytes(dbf);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes.substr(0x44 + 2 * 48 + 1 + 14, 14), " second recor ");
    EXPECT_EQ(bytes.back(), '\x1A');
    DbaseTable table(dbf, "", Access::readOnly);
    table.next();
    EXPECT_EQ(table.text("LongFieldNameOfTwentyFive"), "second recor");
    EXPECT_FALSE(table.boolean("Active"));
}

TEST(Level7Table, OtherFieldTypesAreReadButNotWritten) {
    test::TempFolder folder;
    std::string bytes = level7Table();
    bytes[0x44 + 48 + 32] = 'I';  // a long integer in place of the boolean
    const std::filesystem::path dbf = folder / "seven.dbf";
    test::writeBytes(dbf, bytes);
    DbaseTable table(dbf, "", Access::readWrite);
    EXPECT_EQ(table.text("Active"), "T");
    table.edit();
    EXPECT_THROW(table.setText("Active", "1"), TableError);
}

}  // namespace
}  // namespace vexa::tables

// Records read where the file holds them: what the file holds at the moment of the read, and a
// table (dBASE or Paradox) that another program shortens while a cursor has it open (as a pack
// elsewhere would), where every read of what the file no longer holds is an error naming the
// file, never a crash.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_table.h"
#include "platform/tables/file_view.h"
#include "platform/tables/paradox_create.h"
#include "platform/tables/paradox_table.h"
#include "platform/tables/table_error.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_folder.h"

namespace vexa::tables {
namespace {

struct ShortenedCase {
    std::string name;
    std::string indexTag;
    std::uint32_t recordsKept;  // whole records left in the file
};

class ShortenedTable : public ::testing::TestWithParam<ShortenedCase> {
protected:
    test::TempFolder folder;
    std::filesystem::path dbf = createWorkArea(folder.path());
};

TEST_P(ShortenedTable, ReadingPastTheNewEndIsAnErrorNamingTheFile) {
    const ShortenedCase& c = GetParam();
    constexpr std::uint32_t records = 40;  // several pages of the file
    {
        DbaseTable writer(dbf, "CALLSIGN", Access::readWrite);
        for (std::uint32_t i = 0; i < records; ++i) {
            writer.append();
            writer.setText("Callsign", "K" + std::to_string(records - i));
            writer.post();
        }
    }
    DbaseTable reader(dbf, c.indexTag, Access::readOnly);
    const DbfStructure s = reader.structure();
    std::filesystem::resize_file(
        dbf, c.recordsKept == 0 ? 0 : s.headerLength + c.recordsKept * s.recordLength);

    std::uint32_t walked = 0;
    try {
        for (reader.first(); !reader.eof(); reader.next()) {
            ++walked;
        }
        FAIL() << "the walk ended after " << walked << " records without an error";
    } catch (const TableError& error) {
        EXPECT_NE(std::string(error.what()).find("LogImp.DBF"), std::string::npos) << error.what();
    }
    EXPECT_LE(walked, c.recordsKept);
    EXPECT_THROW(reader.readRecord(records), TableError);
    EXPECT_THROW(DbaseTable(dbf, c.indexTag, Access::readOnly), TableError);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortenedTable,
                         ::testing::Values(ShortenedCase{"emptied, record order", "", 0},
                                           ShortenedCase{"emptied, call sign order", "CALLSIGN", 0},
                                           ShortenedCase{"first record kept, record order", "", 1},
                                           ShortenedCase{"ten records kept, call sign order",
                                                         "CALLSIGN", 10}),
                         test::CaseName{});

struct ShortenedParadoxCase {
    std::string name;
    std::uint32_t bytesKept;  // a whole number of pages: the rest of a page reads as zeros
    bool search;              // a key search instead of a walk
};

class ShortenedParadoxTable : public ::testing::TestWithParam<ShortenedParadoxCase> {};

// The key search reads the block it lands on in place: a block the file no longer holds is an
// error, never a key reported missing or read from zeros.
TEST_P(ShortenedParadoxTable, ReadingPastTheNewEndIsAnErrorNamingTheFile) {
    const ShortenedParadoxCase& c = GetParam();
    const test::TempFolder folder;
    const std::filesystem::path path = createLicenceHolderTable(folder.path());
    constexpr int records = 200;  // eight full blocks and one more
    {
        ParadoxTable writer(path, Access::readWrite);
        for (int i = 0; i < records; ++i) {
            writer.append();
            writer.setText("Call", "K" + std::to_string(1000 + i));
            writer.setText("State", "CT");
            writer.post();
        }
    }
    ParadoxTable reader(path, Access::readOnly);
    ASSERT_LT(c.bytesKept, reader.header().blockOffset(reader.header().fileBlocks));
    std::filesystem::resize_file(path, c.bytesKept);
    try {
        if (c.search) {
            reader.startKey();
            reader.setText("Call", "K" + std::to_string(1000 + records - 1));
            reader.gotoKey();
            FAIL() << "the search ended without an error";
        }
        int walked = 0;
        for (reader.first(); !reader.eof(); reader.next()) {
            ++walked;
        }
        FAIL() << "the walk ended after " << walked << " records without an error";
    } catch (const TableError& error) {
        EXPECT_NE(std::string(error.what()).find("fccdata.DB"), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortenedParadoxTable,
    ::testing::Values(ShortenedParadoxCase{"emptied, walk", 0, false},
                      ShortenedParadoxCase{"emptied, search", 0, true},
                      ShortenedParadoxCase{"two pages kept, walk", 8192, false},
                      ShortenedParadoxCase{"two pages kept, search", 8192, true}),
    test::CaseName{});

// What the file holds when it is read: bytes written after the view was made, within the mapped
// reach and beyond it, where reads go through the file.
TEST(FileView, ReadsWhatTheFileHoldsNow) {
    test::TempFolder folder;
    const std::filesystem::path path = folder / "grows.bin";
    std::string content;
    for (int i = 0; i < 9000; ++i) {
        content += static_cast<char>('a' + i % 26);
    }
    test::writeBytes(path, content.substr(0, 3000));
    TableFile file(path, TableFile::Mode::readWrite);
    const FileView view(file, 8192);
    file.writeAt(3000, {reinterpret_cast<const std::uint8_t*>(content.data()) + 3000, 6000});
    for (const auto& [offset, length] : {std::pair{0, 3000}, {2990, 20}, {8000, 1000}}) {
        std::vector<std::uint8_t> bytes(length);
        view.readAt(offset, bytes);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content.substr(offset, length))
            << offset;
    }
}

// A view of a file open for writing changes what the file holds at once; a file shortened
// under it is an error naming the file, and a view for reading refuses to write.
TEST(FileView, OverwritesReachTheFileAndAShortenedFileIsAnError) {
    test::TempFolder folder;
    const std::filesystem::path path = folder / "header.bin";
    test::writeBytes(path, std::string(3000, '.'));
    const std::string change = "COUNT7";
    const std::span<const std::uint8_t> changeBytes{
        reinterpret_cast<const std::uint8_t*>(change.data()), change.size()};
    TableFile file(path, TableFile::Mode::readWrite);
    FileView view(file, 8192);
    view.overwriteAt(1, changeBytes);
    EXPECT_EQ(test::readBytes(path).substr(0, 8), "." + change + ".");
    EXPECT_EQ(test::readBytes(path).size(), 3000u);

    std::filesystem::resize_file(path, 0);
    try {
        view.overwriteAt(1, changeBytes);
        FAIL() << "a write into a file emptied by another program went unnoticed";
    } catch (const TableError& error) {
        EXPECT_NE(std::string(error.what()).find("header.bin"), std::string::npos) << error.what();
    }

    const TableFile reading(path, TableFile::Mode::read);
    FileView readOnly(reading, 8192);
    EXPECT_THROW(readOnly.overwriteAt(1, changeBytes), TableError);
}

// The guard covers the tables' own mappings only: any other bus error still ends the process.
TEST(ShortenedFile, ABusErrorOutsideATableStillEndsTheProcess) {
    test::TempFolder folder;
    const std::filesystem::path other = folder / "other.bin";
    test::writeBytes(other, std::string(8192, 'x'));
    const auto readsPastTheEnd = [&] {
        const TableFile table(createWorkArea(folder.path()), TableFile::Mode::read);
        const FileView view(table, 1 << 20);
        const TableFile file(other, TableFile::Mode::read);
        const auto* bytes = static_cast<const volatile char*>(
            mmap(nullptr, 8192, PROT_READ, MAP_SHARED, file.descriptor(), 0));
        std::filesystem::resize_file(other, 0);
        static_cast<void>(bytes[4096]);
        std::exit(0);
    };
    const auto failed = [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(readsPastTheEnd(), failed, "");
}

}  // namespace
}  // namespace vexa::tables

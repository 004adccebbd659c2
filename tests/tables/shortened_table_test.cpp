// A table that another program shortens while a cursor has it open (as a pack elsewhere would):
// every read of what the file no longer holds is an error naming the file, never a crash.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_table.h"
#include "platform/tables/file_view.h"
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

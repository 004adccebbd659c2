#include "convert/work_area_erase.h"

#include <gtest/gtest.h>

#include "platform/tables/dbase_maintenance.h"
#include "tests/support/recorded_progress.h"
#include "tests/support/work_area.h"

namespace vexa::convert {
namespace {

using test::RecordedProgress;

TEST(WorkAreaErase, EmptyWorkAreaIsLeftAloneWithoutProgress) {
    test::WorkArea workArea;
    RecordedProgress progress;
    eraseWorkArea(workArea.cursor(), false, progress.sink());
    EXPECT_TRUE(progress.ranges.empty());
    EXPECT_TRUE(progress.positions.empty());
}

TEST(WorkAreaErase, DeletesEveryRecordWithProgressBeforeEachDeletion) {
    test::WorkArea workArea;
    for (const char* call : {"W1AW", "K1JT", "W1AW", "VE3XYZ", "AA1A"}) {
        workArea.add(call);
    }
    RecordedProgress progress;
    eraseWorkArea(workArea.cursor(), false, progress.sink());
    EXPECT_EQ(progress.ranges, std::vector<std::size_t>{5});
    EXPECT_EQ(progress.positions, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(workArea.cursor().recordCount(), 0u);

    eraseWorkArea(workArea.cursor(), false, progress.sink());
    EXPECT_EQ(progress.ranges.size(), 1u) << "a second erase finds nothing to do";

    workArea.close();
    EXPECT_EQ(tables::checkDbaseTable(workArea.path()), std::vector<std::string>{});
}

TEST(WorkAreaErase, AllRecordsGoAlsoUnderTheDuplicateFilterWhichStaysOn) {
    test::WorkArea workArea;
    workArea.add("W1AW", true);
    workArea.add("K1JT", false);
    workArea.add("N0CALL", true);
    tables::TableCursor& cursor = workArea.cursor();
    cursor.setFilter("dupeentry = true");
    cursor.setFiltered(true);
    ASSERT_EQ(cursor.recordCount(), 2u);

    RecordedProgress progress;
    eraseWorkArea(cursor, true, progress.sink());
    EXPECT_EQ(progress.ranges, std::vector<std::size_t>{3});

    workArea.add("AA1A", false);
    EXPECT_EQ(cursor.recordCount(), 0u) << "the filter is on again after the erase";
    cursor.setFiltered(false);
    EXPECT_EQ(cursor.recordCount(), 1u);
}

}  // namespace
}  // namespace vexa::convert

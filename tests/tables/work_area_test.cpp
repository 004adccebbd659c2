// The cursor conventions on a freshly created work area, checked against the bytes on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_maintenance.h"
#include "platform/tables/dbase_table.h"
#include "platform/tables/table_error.h"
#include "tests/support/temp_folder.h"

namespace vexa::tables {
namespace {

class WorkArea : public ::testing::Test {
protected:
    test::TempFolder folder;
    std::filesystem::path dbf = createWorkArea(folder.path());

    std::string recordBytes(std::uint32_t record) {
        const std::string bytes = test::readBytes(dbf);
        const std::size_t headerLength =
            static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
        const std::size_t recordLength =
            static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
        return bytes.substr(headerLength + (record - 1) * recordLength, recordLength);
    }

    static void appendCall(DbaseTable& table, const std::string& call) {
        table.append();
        table.setText("Callsign", call);
        table.post();
    }

    static std::vector<std::string> walkCalls(DbaseTable& table) {
        std::vector<std::string> calls;
        for (table.first(); !table.eof(); table.next()) {
            calls.push_back(table.text("CALLSIGN"));
        }
        return calls;
    }
};

TEST_F(WorkArea, IsCreatedWithItsFieldsTagsAndDriverAndNotOverwritten) {
    const DbaseTable table(dbf, "Callsign", Access::readOnly);
    const DbfStructure& s = table.structure();
    ASSERT_EQ(s.fields.size(), 36u);
    EXPECT_EQ(s.fields[0].name, "Callsign");
    EXPECT_EQ(s.fields[35].name, "DUPEENTRY");
    EXPECT_EQ(s.recordLength, 564);
    EXPECT_EQ(s.languageDriver, 0x57);
    EXPECT_EQ(table.codePage(), 1252);
    std::vector<std::string> tags;
    for (const MdxTag& t : table.index()->tags()) {
        tags.push_back(t.name + "=" + t.expression + ":" + t.keyTypeCode);
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"BAND=Band:C", "FREQUENCY=Frequency:C", "TIME=Time:C",
                                              "DATE=Date:D", "STATE=State:C", "MOBILE=Mobile:C",
                                              "CALLSIGN=Callsign:C"}));
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
    const std::string before = test::readBytes(dbf);
    EXPECT_THROW(createWorkArea(folder.path()), TableError);
    EXPECT_EQ(test::readBytes(dbf), before);
}

TEST_F(WorkArea, OpeningAMissingTableFailsAndCreatesNothing) {
    EXPECT_THROW(DbaseTable(folder / "Missing.DBF", "", Access::readWrite), TableError);
    EXPECT_FALSE(std::filesystem::exists(folder / "Missing.DBF"));
    EXPECT_THROW(DbaseTable(dbf, "NOSUCHTAG", Access::readOnly), TableError);
}

TEST_F(WorkArea, TextIsCutToTheFieldWidthAndBlankTextIsEmpty) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    table.append();
    table.setText("callsign", "ABCDEFGHIJKLMNOP");
    table.setText("Mode", "");
    table.post();
    EXPECT_EQ(table.text("Callsign"), "ABCDEFGHIJKLMN");
    EXPECT_EQ(table.text("Mode"), "");
    EXPECT_TRUE(table.isBlank("Mode"));
    EXPECT_EQ(recordBytes(1).substr(0, 16), " ABCDEFGHIJKLMN ");
}

TEST_F(WorkArea, BlankBooleanReadsFalseAndBlankDateReadsDayZero) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    appendCall(table, "W1AW");
    EXPECT_FALSE(table.boolean("DupeEntry"));
    EXPECT_TRUE(table.isBlank("DUPEENTRY"));
    EXPECT_EQ(table.date("Date"), dayZero);
    EXPECT_TRUE(table.isBlank("Date"));
}

TEST_F(WorkArea, WritingDayZeroStoresItsDateAndOnlyClearMakesADateBlank) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    table.append();
    table.setText("Callsign", "K1ABC");
    table.setDate("Date", dayZero);
    table.setDate("DateQSLSen", dayNumberOf({2024, 2, 29}));
    table.setBoolean("DUPEENTRY", true);
    table.post();
    EXPECT_FALSE(table.isBlank("Date"));
    EXPECT_EQ(table.date("Date"), dayZero);
    EXPECT_EQ(calendarDateOf(table.date("DateQSLSen")), (CalendarDate{2024, 2, 29}));
    EXPECT_NE(recordBytes(1).find("18991230"), std::string::npos);
    EXPECT_NE(recordBytes(1).find("20240229"), std::string::npos);
    table.edit();
    table.clear("Date");
    table.clear("DUPEENTRY");
    table.post();
    EXPECT_TRUE(table.isBlank("Date"));
    EXPECT_EQ(recordBytes(1).find("18991230"), std::string::npos);
    EXPECT_FALSE(table.boolean("DUPEENTRY"));
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
}

TEST_F(WorkArea, DatesOfEveryYearWidthAreStoredWithFourDigitYears) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    const std::vector<std::pair<std::string, std::string>> dates = {
        {"0001-01-01", "00010101"}, {"0999-01-05", "09990105"}, {"9999-12-31", "99991231"}};
    for (const auto& [iso, stored] : dates) {
        table.append();
        table.setText("Date", iso);
        table.post();
        EXPECT_NE(recordBytes(table.recordNumber()).find(stored), std::string::npos) << iso;
        EXPECT_EQ(table.text("Date"), iso);
    }
    table.flush();
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
}

TEST_F(WorkArea, ErrorsNameTheFileRecordAndField) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    appendCall(table, "W1AW");
    try {
        table.text("NoSuchField");
        FAIL() << "an unknown field was read";
    } catch (const TableError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("LogImp.DBF"), std::string::npos) << message;
        EXPECT_NE(message.find("record 1"), std::string::npos) << message;
        EXPECT_NE(message.find("NoSuchField"), std::string::npos) << message;
    }
    table.edit();
    EXPECT_THROW(table.setText("Date", "31.12.2020"), TableError);
    EXPECT_THROW(table.setBoolean("Callsign", true), TableError);
    table.cancel();
    EXPECT_THROW(table.setText("Callsign", "X"), TableError);  // not editing
}

TEST_F(WorkArea, EqualCallSignsAreBothWalkedInRecordOrder) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    for (const char* call : {"N0XYZ", "AA1A", "N0XYZ", "K5ZZ"}) {
        appendCall(table, call);
    }
    std::vector<std::uint32_t> records;
    for (table.first(); !table.eof(); table.next()) {
        records.push_back(table.recordNumber());
    }
    EXPECT_EQ(walkCalls(table), (std::vector<std::string>{"AA1A", "K5ZZ", "N0XYZ", "N0XYZ"}));
    EXPECT_EQ(records, (std::vector<std::uint32_t>{2, 4, 1, 3}));
    EXPECT_EQ(table.recordCount(), 4u);
}

TEST_F(WorkArea, BookmarksReturnToARecordAndTheWalkGoesOnFromIt) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    for (const char* call : {"N0XYZ", "AA1A", "N0XYZ", "K5ZZ", "W1AW"}) {
        appendCall(table, call);
    }
    std::vector<std::uint64_t> marks;
    for (table.first(); !table.eof(); table.next()) {
        marks.push_back(table.bookmark());
    }
    ASSERT_EQ(marks.size(), 5u);
    table.gotoBookmark(marks[3]);  // the second N0XYZ, record 3
    EXPECT_EQ(table.recordNumber(), 3u);
    table.next();
    EXPECT_EQ(table.text("Callsign"), "W1AW");
    table.next();
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.bookmark(), 0u);

    table.gotoBookmark(marks[0]);
    table.remove();
    EXPECT_THROW(table.gotoBookmark(marks[0]), TableError);
    EXPECT_THROW(table.gotoBookmark(99), TableError);
    table.setFilter("callsign = 'W1AW'");
    table.setFiltered(true);
    EXPECT_THROW(table.gotoBookmark(marks[1]), TableError);
    table.gotoBookmark(marks[4]);
    EXPECT_EQ(table.text("Callsign"), "W1AW");
}

TEST_F(WorkArea, FilterDupeEntryHidesTheOthersAndBadFiltersAreRefused) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    for (const char* call : {"A1", "B2", "C3"}) {
        appendCall(table, call);
    }
    table.first();
    table.next();
    table.edit();
    table.setBoolean("DUPEENTRY", true);
    table.post();
    table.setFilter("dupeentry = true");
    table.setFiltered(true);
    EXPECT_EQ(walkCalls(table), std::vector<std::string>{"B2"});
    EXPECT_EQ(table.recordCount(), 1u);
    table.setFiltered(false);
    EXPECT_EQ(walkCalls(table).size(), 3u);
    for (const char* bad : {"dupeentry == true", "nosuch = true", "dupeentry = maybe",
                            "dupeentry = true or x = 1", "dupeentry"}) {
        try {
            table.setFilter(bad);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const TableError& error) {
            EXPECT_NE(std::string(error.what()).find(bad), std::string::npos) << error.what();
        }
    }
    table.setFiltered(true);  // the earlier filter stays in force
    EXPECT_EQ(walkCalls(table), std::vector<std::string>{"B2"});
}

TEST_F(WorkArea, GotoKeyFindsExactMatchesOnly) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    for (const char* call : {"W1AW", "W1AWX", "K2A"}) {
        appendCall(table, call);
    }
    table.first();
    table.startKey();
    table.setText("Callsign", "W1AW");
    ASSERT_TRUE(table.gotoKey());
    EXPECT_EQ(table.text("Callsign"), "W1AW");
    EXPECT_EQ(table.recordNumber(), 1u);
    table.startKey();
    table.setText("Callsign", "W1A");
    EXPECT_FALSE(table.gotoKey());
    EXPECT_EQ(table.recordNumber(), 1u);  // stays where it was
    table.startKey();
    table.setText("Callsign", "ZZ9");
    EXPECT_FALSE(table.gotoKey());
}

TEST_F(WorkArea, DeleteMarksTheRecordHidesItAndKeepsTheCount) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    for (const char* call : {"A1", "B2", "C3"}) {
        appendCall(table, call);
    }
    table.first();
    table.next();
    table.remove();
    EXPECT_EQ(table.text("Callsign"), "C3");
    EXPECT_EQ(walkCalls(table), (std::vector<std::string>{"A1", "C3"}));
    EXPECT_EQ(recordBytes(2)[0], '*');
    EXPECT_EQ(table.structure().recordCount, 3u);
    table.startKey();
    table.setText("Callsign", "B2");
    EXPECT_FALSE(table.gotoKey());
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
}

TEST_F(WorkArea, HeaderCountDateAndEndMarkFollowEveryAppend) {
    {
        DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
        appendCall(table, "A1");
        appendCall(table, "B2");
    }
    const std::string bytes = test::readBytes(dbf);
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 2);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(bytes.size(), 32u + 36 * 32 + 1 + 2 * 564 + 1);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), local.tm_year);
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), local.tm_mon + 1);
    DbaseTable reopened(dbf, "CALLSIGN", Access::readOnly);
    EXPECT_EQ(walkCalls(reopened), (std::vector<std::string>{"A1", "B2"}));
}

TEST_F(WorkArea, AnEditedKeyMovesTheRecordAndTheCursorFollowsIt) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    for (const char* call : {"B", "D", "F"}) {
        appendCall(table, call);
    }
    table.first();
    table.edit();
    table.setText("Callsign", "E");
    table.post();
    EXPECT_EQ(table.text("Callsign"), "E");
    table.next();
    EXPECT_EQ(table.text("Callsign"), "F");
    EXPECT_EQ(walkCalls(table), (std::vector<std::string>{"D", "E", "F"}));
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
}

TEST_F(WorkArea, AfterAnAppendTheWalkGoesOnFromTheNewRecordInTagOrder) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    // Enough calls that the appends split leaves between the post and the move.
    std::vector<std::string> calls;
    for (int i = 0; i < 600; ++i) {
        calls.push_back("K" + std::to_string(i * 7919 % 600));
    }
    for (const std::string& call : calls) {
        appendCall(table, call);
    }
    appendCall(table, "K300A");
    EXPECT_EQ(table.text("Callsign"), "K300A");
    table.next();
    EXPECT_EQ(table.text("Callsign"), "K301");
    appendCall(table, "ZZ");
    table.next();
    EXPECT_TRUE(table.eof());
}

TEST_F(WorkArea, ASecondWriterIsRefusedWithTheTableNamed) {
    DbaseTable writer(dbf, "CALLSIGN", Access::readWrite);
    try {
        DbaseTable second(dbf, "CALLSIGN", Access::readWrite);
        FAIL() << "a second writer opened the table";
    } catch (const TableError& error) {
        EXPECT_NE(std::string(error.what()).find("LogImp.DBF"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("in use"), std::string::npos);
    }
    EXPECT_NO_THROW(DbaseTable(dbf, "CALLSIGN", Access::readOnly));
}

}  // namespace
}  // namespace vexa::tables

namespace vexa::tables {
namespace {

TEST_F(WorkArea, AnIndexLeftBehindByAStoppedWriterIsRebuiltOnOpeningForWriting) {
    {
        DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
        appendCall(table, "M1");
    }
    const std::string indexBefore = test::readBytes(folder / "LogImp.MDX");
    {
        DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
        appendCall(table, "B2");
        appendCall(table, "Z3");
    }
    // As if the writer had been killed before its held-back index pages were written.
    test::writeBytes(folder / "LogImp.MDX", indexBefore);
    EXPECT_FALSE(checkDbaseTable(dbf).empty());
    {
        DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
        EXPECT_EQ(walkCalls(table), (std::vector<std::string>{"B2", "M1", "Z3"}));
    }
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
}

TEST_F(WorkArea, FlushWritesTheIndexPagesThatAppendsHeldBack) {
    DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
    appendCall(table, "W2");
    appendCall(table, "W1");
    EXPECT_FALSE(checkDbaseTable(dbf).empty());  // another reader sees the records only
    EXPECT_THROW(DbaseTable(dbf, "CALLSIGN", Access::readOnly), TableError);
    table.flush();
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
    DbaseTable reader(dbf, "CALLSIGN", Access::readOnly);
    EXPECT_EQ(walkCalls(reader), (std::vector<std::string>{"W1", "W2"}));
}

TEST_F(WorkArea, AMissingIndexFileIsAnErrorNamingItAndRebuildWritesItAgain) {
    {
        DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
        appendCall(table, "G4ABC");
    }
    std::filesystem::remove(folder / "LogImp.MDX");
    try {
        DbaseTable table(dbf, "CALLSIGN", Access::readOnly);
        FAIL() << "opened without its index file";
    } catch (const TableError& error) {
        EXPECT_NE(std::string(error.what()).find("LogImp.MDX"), std::string::npos) << error.what();
    }
    rebuildDbaseIndex(dbf);
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
}

TEST_F(WorkArea, RebuildReplacesAnIndexFileThatNoLongerOpens) {
    {
        DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
        appendCall(table, "K9");
        appendCall(table, "A0");
    }
    test::writeBytes(folder / "LogImp.MDX", std::string(700, '\x55'));
    EXPECT_THROW(DbaseTable(dbf, "CALLSIGN", Access::readOnly), TableError);
    rebuildDbaseIndex(dbf);
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
    DbaseTable table(dbf, "CALLSIGN", Access::readOnly);
    EXPECT_EQ(walkCalls(table), (std::vector<std::string>{"A0", "K9"}));
    EXPECT_EQ(table.index()->tags().size(), 7u);
}

}  // namespace
}  // namespace vexa::tables

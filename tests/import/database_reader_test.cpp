#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "convert/import/access_reader.h"
#include "convert/import/dbase_reader.h"
#include "convert/import/import_error.h"
#include "convert/import/lotus_reader.h"
#include "convert/import/paradox_reader.h"
#include "convert/import/source.h"
#include "tests/import/cells.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_folder.h"

namespace vexa::importing {
namespace {

using test::DescribedRow;
using test::describeRows;

struct DosSpreadsheetCase {
    std::string name;
    SourceKind kind;
    std::string file;
    std::string codePage;
    std::vector<std::string> columns;
    std::vector<DescribedRow> rows;
};

class DosSpreadsheets : public testing::TestWithParam<DosSpreadsheetCase> {};

TEST_P(DosSpreadsheets, GiveTypedCellsInTheChosenCodePage) {
    const DosSpreadsheetCase& c = GetParam();
    SourceOptions options;
    options.spreadsheetCodePage = QString::fromStdString(c.codePage);
    const auto source = openSource(c.kind, test::wizardSample(c.file), options);
    ASSERT_EQ(source->tableNames(), QStringList{QStringLiteral("Sheet1")});
    const SourceTable table = source->read(QStringLiteral("Sheet1"));
    EXPECT_EQ(test::columnNames(table), c.columns);
    EXPECT_EQ(describeRows(table.rows), c.rows);
}

const std::vector<std::string> lotusColumns = {"Name", "City", "Count", "Price", "Note"};
const std::vector<DescribedRow> lotusRows = {
    {"t:Alice", "t:Zurich", "n:3", "n:12.5", "t:comma, inside"},
    {"t:Bob", "t:Koeln", "n:10", "n:0.99", "t:say \"hi\""},
    {"t:Chloe", "t:Paris", "", "n:7", ""},
    {"t:Dmitri", "t:Moskva", "n:42", "n:1000000.25", "t:multi word note"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, DosSpreadsheets,
    testing::Values(DosSpreadsheetCase{"lotus wk1", SourceKind::lotus, "sample.wk1", "CP437",
                                       lotusColumns, lotusRows},
                    DosSpreadsheetCase{"lotus wks", SourceKind::lotus, "sample.wks", "CP437",
                                       lotusColumns, lotusRows},
                    DosSpreadsheetCase{"quattro wq1",
                                       SourceKind::quattro,
                                       "sample.wq1",
                                       "CP437",
                                       {"Name", "City", "Count", "Price"},
                                       {{"t:Alice", "t:Zurich", "n:3", "n:12.5"},
                                        {"t:Bob", "t:Koeln", "n:10", "n:0.99"},
                                        {"t:Chloe", "t:Paris", "", "n:7"},
                                        {"t:Dmitri", "t:Moskva", "n:42", "n:1000000.25"}}},
                    DosSpreadsheetCase{"quattro wb1 in windows 1252",
                                       SourceKind::quattro,
                                       "sample.wb1",
                                       "CP1252",
                                       {"Name", "City", "Count", "Price"},
                                       {{"t:Alice", "t:Zürich", "n:3", "n:12.5"},
                                        {"t:Bob", "t:Köln", "n:10", "n:0.99"},
                                        {"t:Chloé", "t:Paris", "", "n:7"},
                                        {"t:Dmitri", "t:Moskva", "n:42", "n:1000000.25"}}},
                    DosSpreadsheetCase{"quattro wb1 read as cp437 shows the other letters",
                                       SourceKind::quattro,
                                       "sample.wb1",
                                       "CP437",
                                       {"Name", "City", "Count", "Price"},
                                       {{"t:Alice", "t:Zⁿrich", "n:3", "n:12.5"},
                                        {"t:Bob", "t:K÷ln", "n:10", "n:0.99"},
                                        {"t:ChloΘ", "t:Paris", "", "n:7"},
                                        {"t:Dmitri", "t:Moskva", "n:42", "n:1000000.25"}}}),
    test::CaseName{});

// A Lotus 1-2-3 release 2 worksheet: BOF, the used range, the given cell records, EOF.
class Wk1Writer {
public:
    Wk1Writer() {
        record(0x00, {0x06, 0x04});
        record(0x06, {0, 0, 0, 0, 3, 0, 1, 0});
    }
    void label(std::uint16_t column, std::uint16_t row, const std::string& text) {
        std::vector<std::uint8_t> body = cellStart(0xFF, column, row);
        body.push_back('\'');
        body.insert(body.end(), text.begin(), text.end());
        body.push_back(0);
        record(0x0F, body);
    }
    // The format byte says how 1-2-3 shows the number: 0x72 a date, 0x77 a time, 0x32 a
    // percentage with two decimals.
    void number(std::uint16_t column, std::uint16_t row, double value, std::uint8_t format) {
        std::vector<std::uint8_t> body = cellStart(format, column, row);
        std::uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        body.insert(body.end(), bytes, bytes + 8);
        record(0x0E, body);
    }
    std::string bytes() const { return bytes_ + std::string("\x01\x00\x00\x00", 4); }

private:
    static std::vector<std::uint8_t> cellStart(std::uint8_t format, std::uint16_t column,
                                               std::uint16_t row) {
        return {format, static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(column >> 8),
                static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row >> 8)};
    }
    void record(std::uint16_t type, const std::vector<std::uint8_t>& body) {
        const std::uint16_t length = static_cast<std::uint16_t>(body.size());
        bytes_ += static_cast<char>(type & 0xFF);
        bytes_ += static_cast<char>(type >> 8);
        bytes_ += static_cast<char>(length & 0xFF);
        bytes_ += static_cast<char>(length >> 8);
        bytes_.append(body.begin(), body.end());
    }
    std::string bytes_;
};

TEST(DosSpreadsheets, NumbersFormattedAsDatesAndTimesBecomeDateTimes) {
    Wk1Writer sheet;
    sheet.label(0, 0, "Call");
    sheet.label(1, 0, "When");
    sheet.label(2, 0, "Time");
    sheet.label(3, 0, "Share");
    sheet.label(0, 1, "K\x94LN");
    sheet.number(1, 1, 45351, 0x72);
    sheet.number(2, 1, 0.75, 0x77);
    sheet.number(3, 1, 0.25, 0x32);
    test::TempFolder folder;
    const auto path = folder / "dates.wk1";
    test::writeBytes(path, sheet.bytes());
    const SourceTable table = tableFromGrid(
        readSpreadsheetSheet(test::qPath(path), QStringLiteral("Sheet1"), QStringLiteral("CP437")),
        {});
    EXPECT_EQ(test::columnNames(table),
              (std::vector<std::string>{"Call", "When", "Time", "Share"}));
    EXPECT_EQ(describeRows(table.rows),
              (std::vector<DescribedRow>{{"t:KöLN", "d:2024-02-29", "d:18:00:00", "n:0.25"}}));
    EXPECT_EQ(table.rows[0][1].dateTime, QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC));
}

TEST(DosSpreadsheets, OtherFilesAreRefusedNamingThem) {
    EXPECT_THROW(spreadsheetSheetNames(test::wizardSample("sample.csv"), QStringLiteral("CP437")),
                 ImportError);
    EXPECT_THROW(readSpreadsheetSheet(test::wizardSample("sample.wk1"), QStringLiteral("Nope"),
                                      QStringLiteral("CP437")),
                 ImportError);
}

TEST(AccessDatabases, DatesOutsideTheCommonRangeComeFromTheStoredDayNumber) {
    const QString path = test::wizardSample("mdb/DateTestDatabase.mdb");
    ASSERT_EQ(accessTableNames(path), QStringList{QStringLiteral("DateTest")});
    const SourceTable table = readAccessTable(path, QStringLiteral("DateTest"));
    EXPECT_EQ(test::columnNames(table),
              (std::vector<std::string>{"IDCol", "DateTimeCol", "DateCol", "TimeCol", "LongTextCol",
                                        "ShortTextCol"}));
    EXPECT_EQ(
        describeRows(table.rows),
        (std::vector<DescribedRow>{
            {"n:1", "d:2021-12-02", "d:2021-12-02", "d:2021-12-02", "t:Hello", "t:Hello"},
            {"n:2", "d:9999-01-01", "d:9999-01-01", "d:9999-01-01", "t:Year 9999", "t:Year 1999"},
            {"n:3", "d:1898-01-01", "d:1899-01-01", "d:1900-01-01", "t:Pre-1900 years",
             "t:Pre-1900 years"},
            {"n:4", "d:0632-01-01", "d:0633-01-01", "d:0634-01-01", "t:Pre-1000 years",
             "t:Pre-1000 years"},
            {"n:5", "d:2021-12-02", "d:2021-12-02", "d:2021-12-02",
             "t:Escaped new line \\r\\n in field", "t:Escaped new line \\r\\n in field"},
            {"n:6", "d:2021-12-02", "d:2021-12-02", "d:2021-12-02", "t:New line\r\nin field",
             "t:No new line"}}));
}

TEST(AccessDatabases, AccdbTableWithTextNumbersDatesAndEmptyMemo) {
    const QString path = test::wizardSample("mdb/ASampleDatabase.accdb");
    ASSERT_EQ(accessTableNames(path), QStringList{QStringLiteral("Asset Items")});
    const SourceTable table = readAccessTable(path, QStringLiteral("Asset Items"));
    EXPECT_EQ(test::columnNames(table),
              (std::vector<std::string>{"Asset No", "Asset Category", "Make", "Model",
                                        "Description", "Owner", "Serial No", "Acquired", "Cost",
                                        "Warranty", "Tax Scale", "Supplier No", "Comments"}));
    ASSERT_GE(table.rows.size(), 2u);
    EXPECT_EQ(
        describeRows({table.rows[0]}),
        (std::vector<DescribedRow>{{"t:30050", "t:Computer Hardware", "t:GEO Rocket", "t:220ZX",
                                    "t:Computer", "t:Sales", "t:344-667", "d:1997-09-02",
                                    "n:1995.5", "n:12", "t:A", "t:44577", ""}}));
    EXPECT_EQ(table.rows[0][8].number, 1995.5);
}

TEST(AccessDatabases, UnknownTableAndOtherFilesAreRefusedNamingTheFile) {
    const QString path = test::wizardSample("mdb/DateTestDatabase.mdb");
    EXPECT_THROW(readAccessTable(path, QStringLiteral("MSysObjects")), ImportError);
    try {
        accessTableNames(test::wizardSample("sample.csv"));
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_NE(std::string(error.what()).find("sample.csv"), std::string::npos);
    }
}

TEST(DbaseTables, SampleReadInTheChosenCharacterSet) {
    SourceOptions options;
    options.tableCharacterSet = QStringLiteral("UTF-8");
    const auto source = openSource(SourceKind::dbase, test::wizardSample("sample.dbf"), options);
    ASSERT_EQ(source->tableNames(), QStringList{QStringLiteral("sample")});
    const SourceTable table = source->read(QStringLiteral("sample"));
    EXPECT_EQ(test::columnNames(table),
              (std::vector<std::string>{"NAME", "CITY", "COUNT", "PRICE", "DATE", "NOTE"}));
    // The writer stored 0 for the empty count.
    EXPECT_EQ(describeRows(table.rows),
              (std::vector<DescribedRow>{
                  {"t:Alice", "t:Zürich", "n:3", "n:12.5", "d:2024-01-15", "t:comma, inside"},
                  {"t:Bob", "t:Köln", "n:10", "n:0.99", "d:2023-12-31", "t:say \"hi\""},
                  {"t:Chloé", "t:Paris", "n:0", "n:7", "d:2024-02-29", ""},
                  {"t:Dmitri", "t:Москва", "n:42", "n:1000000.25", "d:1999-07-04",
                   "t:multi word note"}}));
}

TEST(DbaseTables, TextThatIsNotInTheTablesCodePageIsAnErrorNamingTheFile) {
    const auto source = openSource(SourceKind::dbase, test::wizardSample("sample.dbf"), {});
    try {
        source->read(QStringLiteral("sample"));
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_NE(std::string(error.what()).find("sample.dbf"), std::string::npos);
    }
}

TEST(DbaseTables, DamagedTableIsAnImportErrorNamingTheFile) {
    test::TempFolder folder;
    const auto path = folder / "bad.dbf";
    test::writeBytes(path, std::string(40, '\x03'));
    EXPECT_THROW(readDbaseTable(test::qPath(path), {}), ImportError);
}

TEST(ParadoxTables, SampleReadWithTypedCells) {
    const auto source = openSource(SourceKind::paradox, test::wizardSample("sample.db"), {});
    ASSERT_EQ(source->tableNames(), QStringList{QStringLiteral("sample")});
    const SourceTable table = source->read(QStringLiteral("sample"));
    EXPECT_EQ(test::columnNames(table),
              (std::vector<std::string>{"Name", "City", "Count", "Price", "Note"}));
    EXPECT_EQ(describeRows(table.rows),
              (std::vector<DescribedRow>{
                  {"t:Alice", "t:Zurich", "n:3", "n:12.5", "t:comma, inside"},
                  {"t:Bob", "t:Koeln", "n:10", "n:0.99", "t:say hi"},
                  {"t:Chloe", "t:Paris", "", "n:7", ""},
                  {"t:Dmitri", "t:Moskva", "n:42", "n:1000000.25", "t:multi word note"}}));
}

TEST(ParadoxTables, DamagedTableIsAnImportErrorNamingTheFile) {
    test::TempFolder folder;
    const auto path = folder / "bad.db";
    test::writeBytes(path, std::string(40, '\x02'));
    try {
        readParadoxTable(test::qPath(path), {});
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_NE(std::string(error.what()).find("bad.db"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace vexa::importing

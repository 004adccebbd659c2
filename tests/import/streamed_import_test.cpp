// Rows stored while their source is still being read, as `vexa-import table` imports: what is
// known only later, and errors met part-way.
#include "convert/import/streamed_import.h"

#include <gtest/gtest.h>

#include "convert/import/import_error.h"
#include "convert/work_area_fields.h"
#include "tests/import/cells.h"
#include "tests/import/workbook_parts.h"
#include "tests/support/temp_folder.h"
#include "tests/support/work_area.h"

namespace vexa::importing {
namespace {

std::string textCell(const std::string& reference, const std::string& text) {
    return "<c r=\"" + reference + "\" t=\"str\"><v>" + text + "</v></c>";
}

std::string row(int number, const std::string& cells) {
    return "<row r=\"" + std::to_string(number) + "\">" + cells + "</row>";
}

class StoredWhileRead : public testing::Test {
protected:
    // Imports the workbook's sheet with this mapping of field to column.
    ImportOutcome import(const std::string& rows, const Mapping& mapping,
                         const ImportProgress& progress = {}) {
        test::writeWorkbook(file, rows);
        ImportDefinition definition;
        definition.kind = SourceKind::excel;
        definition.sourceFile = test::qPath(file);
        return importDefinedTable(
            definition, [&](const QStringList&) { return mapping; },
            convert::declaredWorkAreaFields(workArea.cursor()), 1252, workArea.cursor(), progress);
    }

    std::vector<std::map<std::string, std::string>> stored() {
        workArea.close();
        return workArea.records({"Callsign", "Name"});
    }

    test::TempFolder folder;
    std::filesystem::path file = folder / "log.xlsx";
    test::WorkArea workArea;
};

// The header names one column; a later row is wider. "Field 3" is the third cell of each row,
// and a row without one leaves the field blank.
TEST_F(StoredWhileRead, AColumnBeyondTheHeaderIsTheCellAtItsPlace) {
    const ImportOutcome outcome = import(
        row(1, textCell("A1", "Call")) + row(2, textCell("A2", "K1ABC") + textCell("C2", "Al")) +
            row(3, textCell("A3", "W2XYZ")),
        {{"Callsign", "Call"}, {"Name", "Field 3"}});
    EXPECT_EQ(outcome.end, ImportOutcome::End::completed) << outcome.failure.toStdString();
    EXPECT_EQ(stored(),
              (std::vector<std::map<std::string, std::string>>{
                  {{"Callsign", "K1ABC"}, {"Name", "Al"}}, {{"Callsign", "W2XYZ"}, {"Name", ""}}}));
}

// Rows stored before the damaged cell stay, and the import says it failed and where.
TEST_F(StoredWhileRead, AnErrorOfTheSourceAfterRowsWereStoredKeepsThemAndFails) {
    const ImportOutcome outcome =
        import(row(1, textCell("A1", "Call")) + row(2, textCell("A2", "K1ABC")) +
                   row(3, textCell("A3", "W2XYZ")) + row(4, "<c r=\"A4\"><v>abc</v></c>") +
                   row(5, textCell("A5", "N5Q")),
               {{"Callsign", "Call"}});
    EXPECT_EQ(outcome.end, ImportOutcome::End::failed);
    EXPECT_EQ(outcome.imported, 2u);
    const std::string failure = outcome.failure.toStdString();
    EXPECT_EQ(failure.rfind(file.string(), 0), 0u) << failure;
    EXPECT_NE(failure.find("row 4: a cell holds \"abc\""), std::string::npos) << failure;
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(StoredWhileRead, AMappingTheSourceCannotMeetStoresNothing) {
    const std::string rows = row(1, textCell("A1", "Call")) + row(2, textCell("A2", "K1ABC"));
    EXPECT_THROW(
        {
            try {
                import(rows, {{ "Callsign", "Calls" }});
            } catch (const ImportError& error) {
                EXPECT_STREQ(error.what(),
                             "The source has no column \"Calls\" (mapped to Callsign)");
                throw;
            }
        },
        ImportError);
    EXPECT_THROW(import(rows, {{"Callsign", "Field 99999"}}), ImportError);
    EXPECT_TRUE(stored().empty());
}

TEST_F(StoredWhileRead, CancellingStopsReadingAndKeepsWhatWasStored) {
    std::vector<std::size_t> told;
    const ImportOutcome outcome =
        import(row(1, textCell("A1", "Call")) + row(2, textCell("A2", "K1ABC")) +
                   row(3, textCell("A3", "W2XYZ")) + row(4, textCell("A4", "N5Q")),
               {{"Callsign", "Call"}}, [&](std::size_t done, std::size_t total) {
                   told.push_back(done);
                   EXPECT_EQ(total, 0u) << "the total is not known while reading";
                   return done < 2;
               });
    EXPECT_EQ(outcome.end, ImportOutcome::End::cancelled);
    EXPECT_EQ(outcome.imported, 2u);
    EXPECT_EQ(told, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(stored().size(), 2u);
}

}  // namespace
}  // namespace vexa::importing

// vexa-import's update, load and erase as real processes on real tables.

#include <gtest/gtest.h>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_table.h"
#include "platform/tables/paradox_create.h"
#include "platform/tables/paradox_table.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

namespace vexa {
namespace {

using test::quoted;

class VexaImportCommands : public testing::Test {
protected:
    VexaImportCommands() {
        tables::createContactLog(folder.path());
        tables::createLicenceHolderTable(folder.path());
        tables::DbaseTable workArea(tables::createWorkArea(folder.path()), "CALLSIGN",
                                    tables::Access::readWrite);
        for (const char* call : {"W1AW/M", "K1JT", "VE3XYZ"}) {
            workArea.append();
            workArea.setText("Callsign", call);
            workArea.setText("Mode", "USB");
            workArea.post();
        }
    }
    test::ToolRun run(const std::string& arguments) {
        return test::runTool(VEXA_IMPORT_TOOL, runFolder, arguments);
    }
    std::string logger() const { return quoted(folder.path().string()); }
    std::vector<std::string> column(const char* field) const {
        tables::DbaseTable workArea(folder / "LogImp.DBF", "CALLSIGN", tables::Access::readOnly);
        std::vector<std::string> values;
        for (workArea.first(); !workArea.eof(); workArea.next()) {
            values.push_back(workArea.text(field));
        }
        return values;
    }

    test::TempFolder folder;
    test::TempFolder runFolder;
};

TEST_F(VexaImportCommands, UpdateLoadAndEraseTheLoggerFolder) {
    test::ToolRun update = run("update " + logger() + " --default Band=20m --default Rig=ic-7300");
    ASSERT_EQ(update.exitCode, 0) << update.err;
    EXPECT_EQ(column("Callsign"), (std::vector<std::string>{"K1JT", "VE3XYZ", "W1AW"}));
    EXPECT_EQ(column("Mode"), (std::vector<std::string>{"SSB", "SSB", "SSB"}));
    EXPECT_EQ(column("Band"), (std::vector<std::string>{"20M", "20M", "20M"}));
    EXPECT_EQ(column("Rig"), (std::vector<std::string>{"ic-7300", "ic-7300", "ic-7300"}));

    test::ToolRun load = run("load " + logger());
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(load.out, "contacts added: 3\nmarked as duplicates: 0\n");
    load = run("load " + logger() + " --duplicates");
    EXPECT_EQ(load.out, "contacts added: 0\nmarked as duplicates: 0\n");
    load = run("load " + logger());
    EXPECT_EQ(load.out, "contacts added: 0\nmarked as duplicates: 3\n");
    EXPECT_EQ(tables::ParadoxTable(folder / "Contacts.DB", tables::Access::readOnly).recordCount(),
              3u);

    const test::ToolRun erase = run("erase " + logger());
    ASSERT_EQ(erase.exitCode, 0) << erase.err;
    EXPECT_EQ(erase.out, "records erased: 3\n");
    EXPECT_TRUE(column("Callsign").empty());
}

TEST_F(VexaImportCommands, BadArgumentsAndMissingTablesAreClearErrors) {
    EXPECT_EQ(run("update " + logger() + " --default Colour=red").exitCode, 2);
    EXPECT_EQ(run("erase " + logger() + " --duplicates").exitCode, 2);
    test::TempFolder empty;
    const test::ToolRun load = run("load " + quoted(empty.path().string()));
    EXPECT_EQ(load.exitCode, 1);
    EXPECT_NE(load.err.find("LogImp.DBF"), std::string::npos) << load.err;
}

}  // namespace
}  // namespace vexa

// vexa-import's update, load and erase as real processes on real tables, and the progress bar
// of these and of adif at a terminal.

#include <gtest/gtest.h>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_table.h"
#include "platform/tables/paradox_create.h"
#include "platform/tables/paradox_table.h"
#include "tests/support/command.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_run.h"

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
            workArea.setText("Time", "1200");
            workArea.post();
        }
        test::writeBytes(folder / "log.adi", "<CALL:4>K2XY<EOR>\n<CALL:4>N3AB<EOR>\n");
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
    EXPECT_EQ(update.err, "") << "no progress bar where standard error is no terminal";
    EXPECT_EQ(column("Callsign"), (std::vector<std::string>{"K1JT", "VE3XYZ", "W1AW"}));
    EXPECT_EQ(column("Mode"), (std::vector<std::string>{"SSB", "SSB", "SSB"}));
    EXPECT_EQ(column("Band"), (std::vector<std::string>{"20M", "20M", "20M"}));
    EXPECT_EQ(column("Rig"), (std::vector<std::string>{"ic-7300", "ic-7300", "ic-7300"}));

    test::ToolRun load = run("load " + logger());
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(load.err, "");
    EXPECT_EQ(load.out, "contacts added: 3\nmarked as duplicates: 0\n");
    load = run("load " + logger() + " --duplicates");
    EXPECT_EQ(load.out, "contacts added: 0\nmarked as duplicates: 0\n");
    load = run("load " + logger());
    EXPECT_EQ(load.out, "contacts added: 0\nmarked as duplicates: 3\n");
    EXPECT_EQ(tables::ParadoxTable(folder / "Contacts.DB", tables::Access::readOnly).recordCount(),
              3u);

    const test::ToolRun erase = run("erase " + logger());
    ASSERT_EQ(erase.exitCode, 0) << erase.err;
    EXPECT_EQ(erase.err, "");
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

struct ProgressCase {
    std::string name;     // the command; the folder follows it
    std::string options;  // "LOG" stands for the ADIF file's path
    std::string out;
};

void PrintTo(const ProgressCase& c, std::ostream* out) {
    *out << c.name;
}

class VexaImportProgress : public VexaImportCommands,
                           public testing::WithParamInterface<ProgressCase> {
protected:
    std::string arguments() const {
        std::string options = GetParam().options;
        if (const std::size_t at = options.find("LOG"); at != std::string::npos) {
            options.replace(at, 3, quoted((folder / "log.adi").string()));
        }
        return GetParam().name + " " + logger() + " " + options;
    }
};

TEST_P(VexaImportProgress, BarAtATerminalEndsItsLineAndLeavesTheOutputAlone) {
    const test::TerminalRun run = test::runAtTerminal(VEXA_IMPORT_TOOL, runFolder, arguments());
    ASSERT_EQ(run.exitCode, 0) << run.terminal;
    EXPECT_EQ(run.out, GetParam().out);
    const std::string full = GetParam().name + " [" + std::string(30, '#') + "] 100%";
    ASSERT_NE(run.terminal.rfind('\r'), std::string::npos) << "no bar drawn";
    EXPECT_EQ(run.terminal.rfind('\r' + full), run.terminal.rfind('\r')) << run.terminal;
    EXPECT_TRUE(run.terminal.ends_with("\n")) << run.terminal;
    EXPECT_EQ(run.terminal.find('\n'), run.terminal.size() - 1) << "one line: " << run.terminal;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, VexaImportProgress,
    testing::Values(ProgressCase{"update", "", "records updated: 3\n"},
                    ProgressCase{"load", "", "contacts added: 3\nmarked as duplicates: 0\n"},
                    ProgressCase{"erase", "", "records erased: 3\n"},
                    ProgressCase{"adif", "LOG --map CALL=Callsign",
                                 "records counted: 2\nrecords written: 2\n"}),
    test::CaseName());

TEST_F(VexaImportCommands, ErrorAtATerminalStartsALineOfItsOwn) {
    {
        tables::DbaseTable workArea(folder / "LogImp.DBF", "CALLSIGN", tables::Access::readWrite);
        workArea.append();
        workArea.setText("Callsign", "ZZ9ZZ");  // last in the walk, and without a time
        workArea.post();
    }
    const test::TerminalRun load =
        test::runAtTerminal(VEXA_IMPORT_TOOL, runFolder, "load " + logger());
    EXPECT_EQ(load.exitCode, 1);
    const std::size_t bar = load.terminal.find("\rload [");
    const std::size_t error =
        load.terminal.find("vexa-import: Work record 4 (call sign \"ZZ9ZZ\")");
    ASSERT_NE(bar, std::string::npos) << load.terminal;
    ASSERT_NE(error, std::string::npos) << load.terminal;
    EXPECT_LT(bar, error);
    EXPECT_EQ(load.terminal[error - 1], '\n') << load.terminal;
    EXPECT_EQ(load.terminal.find("100%"), std::string::npos) << "a failed load is not shown done";
    EXPECT_EQ(load.out, "");
}

}  // namespace
}  // namespace vexa

// A second opinion: Free Pascal's TDbf, with its own copy of the engine's collation tables, walks
// every tag of work areas written here and must find keys, equal-key order and counts right.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_table.h"
#include "tests/support/temp_folder.h"

namespace vexa::tables {
namespace {

std::string runChecker(const test::TempFolder& folder, const std::filesystem::path& dbf,
                       int& exitCode) {
    const std::filesystem::path out = folder / "checker.txt";
    const std::string command =
        std::string("'") + TDBF_CHECKER + "' '" + dbf.string() + "' 0 >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return test::readBytes(out);
}

TEST(IndependentReader, AcceptsEveryTagOfAWorkAreaAfterRandomWrites) {
    test::TempFolder folder;
    const std::filesystem::path dbf = createWorkArea(folder.path());
    std::mt19937 random(99);
    const auto pick = [&](std::initializer_list<const char*> values) {
        return std::string(*(values.begin() + random() % values.size()));
    };
    {
        DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
        for (int i = 0; i < 2500; ++i) {
            if (i > 100 && random() % 4 == 0) {
                table.first();
                for (unsigned skip = random() % 50; skip > 0 && !table.eof(); --skip) {
                    table.next();
                }
                if (table.eof()) {
                    continue;
                }
                if (random() % 3 == 0) {
                    table.remove();
                    continue;
                }
                table.edit();
            } else {
                table.append();
            }
            table.setText("Callsign", pick({"w1aw", "W1AW",
                                            "\xC9"
                                            "cole",
                                            "Ecole", "_x", "-y", " z",
                                            "DL1\xC4"
                                            "BC"}) +
                                          std::to_string(random() % 200));
            table.setText("Mobile", pick({"", "/m", "/M", "/P"}));
            table.setText("State", pick({"", "ct", "CT", "NY"}));
            table.setText("Time", std::to_string(random() % 2400));
            table.setText("Frequency", std::to_string(random() % 30000));
            table.setText("Band", pick({"", "20m", "20M", "40M"}));
            if (random() % 5 == 0) {
                table.clear("Date");
            } else {
                table.setDate("Date", static_cast<DayNumber>(random() % 60000) - 10000);
            }
            table.post();
        }
    }
    int exitCode = 0;
    const std::string report = runChecker(folder, dbf, exitCode);
    EXPECT_EQ(exitCode, 0) << report;
    EXPECT_NE(report.find("RESULT: OK"), std::string::npos) << report;
    EXPECT_NE(report.find("langid=$57"), std::string::npos) << report;
}

}  // namespace
}  // namespace vexa::tables

// A second opinion: Free Pascal's TDbf, with its own copy of the engine's collation tables, walks
// every tag of work areas written here and must find keys, equal-key order and counts right.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_maintenance.h"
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

TEST(IndependentReader, AcceptsNumericDescendingAndDateTagsAfterRandomWrites) {
    test::TempFolder folder;
    const std::filesystem::path dbf = folder / "LEDGER.DBF";
    createDbaseTable(dbf,
                     {{"NAME", 'C', 10, 0, 0, false},
                      {"AMOUNT", 'N', 9, 2, 0, false},
                      {"COUNT", 'N', 6, 0, 0, false},
                      {"WHEN", 'D', 8, 0, 0, false}},
                     {{"NAME", "NAME", KeyType::character, 10, false, false},
                      {"AMOUNT", "AMOUNT", KeyType::numeric, 12, false, false},
                      {"AMOUNTDOWN", "AMOUNT", KeyType::numeric, 12, true, false},
                      {"COUNT", "COUNT", KeyType::numeric, 12, false, false},
                      {"WHEN", "WHEN", KeyType::date, 8, true, false}},
                     0x57);
    std::mt19937 random(5);
    {
        DbaseTable table(dbf, "AMOUNT", Access::readWrite);
        for (int i = 0; i < 1500; ++i) {
            if (i > 50 && random() % 3 == 0) {
                table.first();
                for (unsigned skip = random() % 40; skip > 0 && !table.eof(); --skip) {
                    table.next();
                }
                if (table.eof()) {
                    continue;
                }
                table.edit();
            } else {
                table.append();
            }
            table.setText("NAME", std::string("n").append(std::to_string(random() % 100)));
            const long cents = static_cast<long>(random() % 2000001) - 1000000;
            char amount[32];
            std::snprintf(amount, sizeof amount, "%.2f", cents / 100.0);
            table.setText("AMOUNT", random() % 10 == 0 ? "" : amount);
            table.setText("COUNT", std::to_string(static_cast<long>(random() % 200) - 100));
            table.setDate("WHEN", static_cast<DayNumber>(random() % 3000));
            table.post();
        }
    }
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
    int exitCode = 0;
    const std::string report = runChecker(folder, dbf, exitCode);
    EXPECT_EQ(exitCode, 0) << report;
    EXPECT_NE(report.find("RESULT: OK"), std::string::npos) << report;
}

}  // namespace
}  // namespace vexa::tables

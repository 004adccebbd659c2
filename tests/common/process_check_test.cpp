#include "common/process_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fake_process.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_folder.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct MatchCase {
    const char* name;
    const char* entry;
    const char* wanted;
    bool matches;
};

class ProcessNameMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(ProcessNameMatch, ComparesFileNamePartThenWholeName) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(processNameMatches(c.entry, c.wanted), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessNameMatch,
    testing::Values(
        MatchCase{"bare name", "Vexa.exe", "Vexa.exe", true},
        MatchCase{"lower case", "vexa.exe", "Vexa.exe", true},
        MatchCase{"upper case", "VEXA.EXE", "Vexa.exe", true},
        MatchCase{"windows path", "C:\\Program Files\\Vexa\\Vexa.exe", "Vexa.exe", true},
        MatchCase{"unix path", "/opt/vexa/VEXA.exe", "Vexa.exe", true},
        MatchCase{"drive colon", "D:Vexa.exe", "Vexa.exe", true},
        MatchCase{"longer name", "MyVexa.exe", "Vexa.exe", false},
        MatchCase{"added extension", "Vexa.exe.bak", "Vexa.exe", false},
        MatchCase{"path of longer name", "C:\\Vexa\\MyVexa.exe", "Vexa.exe", false},
        MatchCase{"accented letters unchanged", "V\xC9XA.EXE", "v\xE9xa.exe", false},
        MatchCase{"accented letters equal", "V\xE9XA.EXE", "v\xE9xa.exe", true},
        MatchCase{"full path argument", "c:\\vexa\\VEXA.EXE", "C:\\Vexa\\Vexa.exe", true},
        MatchCase{"full path argument other folder", "C:\\Other\\Vexa.exe", "C:\\Vexa\\Vexa.exe",
                  false},
        MatchCase{"full path argument bare entry", "Vexa.exe", "C:\\Vexa\\Vexa.exe", false},
        MatchCase{"empty entry", "", "Vexa.exe", false}),
    test::CaseName());

struct RunningCase {
    const char* name;
    const char* fileName;   // what the executable file is called
    const char* firstWord;  // the first word of its command line; nullptr: its path
    bool countsAsLogger;
};

class LoggerProcess : public testing::TestWithParam<RunningCase> {};

TEST_P(LoggerProcess, IsFoundAmongRealProcesses) {
    ASSERT_FALSE(processExists("Vexa.exe")) << "another Vexa.exe runs on this machine";
    const RunningCase& c = GetParam();
    test::TempFolder folder;
    const fs::path executable = folder / c.fileName;
    {
        test::FakeProcess process(executable, c.firstWord ? c.firstWord : executable.string());
        EXPECT_EQ(processExists("Vexa.exe"), c.countsAsLogger);
        EXPECT_EQ(processExists("VEXA.EXE"), c.countsAsLogger);
    }
    EXPECT_FALSE(processExists("Vexa.exe"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerProcess,
    testing::Values(RunningCase{"exact name", "Vexa.exe", nullptr, true},
                    RunningCase{"other case", "vexa.EXE", nullptr, true},
                    RunningCase{"longer name", "MyVexa.exe", nullptr, false},
                    RunningCase{"added extension", "Vexa.exe.bak", nullptr, false},
                    RunningCase{"windows path on command line", "wine-preloader",
                                "C:\\Program Files\\Vexa Logger\\Vexa.exe", true},
                    RunningCase{"windows path of other program", "wine-preloader",
                                "C:\\Vexa\\VexaLive.exe", false}),
    test::CaseName());

TEST(LoggerProcess, FindsThisProgramThroughItsCommandLine) {
    // The kernel's short name stops at 15 characters; the command line has the whole name.
    EXPECT_FALSE(runningProcessNames().empty());
    EXPECT_TRUE(processExists("process_check_tests"));
    EXPECT_FALSE(processExists("process_check_t"s + "ests.exe"));
}

}  // namespace
}  // namespace vexa

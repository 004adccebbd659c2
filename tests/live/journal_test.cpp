#include "live/journal.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/param_name.h"
#include "tests/support/temp_folder.h"

namespace vexa::live {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

struct ElapsedCase {
    const char* name;
    std::int64_t milliseconds;
    const char* text;
};

class JournalElapsed : public testing::TestWithParam<ElapsedCase> {};

TEST_P(JournalElapsed, RoundsSecondsHalfToEven) {
    EXPECT_EQ(Journal::elapsedText(GetParam().milliseconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalElapsed,
                         testing::Values(ElapsedCase{"zero", 0, "00:00:00"},
                                         ElapsedCase{"under half", 400, "00:00:00"},
                                         ElapsedCase{"half to even down", 2500, "00:00:02"},
                                         ElapsedCase{"half to even up", 3500, "00:00:04"},
                                         ElapsedCase{"to the next minute", 59500, "00:01:00"},
                                         ElapsedCase{"four seconds", 4000, "00:00:04"},
                                         ElapsedCase{"hours minutes seconds", 3725000, "01:02:05"},
                                         ElapsedCase{"over 99 hours", 360000000, "100:00:00"}),
                         test::CaseName());

TEST(JournalName, BaseNameDropsExtensionsAndBlanks) {
    EXPECT_EQ(Journal::baseNameOf("VexaLive.exe"), "VexaLive");
    EXPECT_EQ(Journal::baseNameOf("VexaLive"), "VexaLive");
    EXPECT_EQ(Journal::baseNameOf("VexaLive.old.exe"), "VexaLive");
    EXPECT_EQ(Journal::baseNameOf(" Vexa Live .exe"), "Vexa Live");
    EXPECT_EQ(Journal::baseNameOf(".exe"), "");
}

// A journal on a fixed day whose stopwatch the test moves.
class JournalFile : public testing::Test {
protected:
    JournalEnvironment environment() {
        JournalEnvironment environment;
        environment.tickMilliseconds = [this] { return ticks; };
        environment.now = [this] { return day; };
        environment.executablePath = "/opt/vexa/VexaLive";
        environment.version = "5.0.0.0";
        environment.computer = "SHACK";
        environment.user = "op";
        return environment;
    }
    std::string content() const { return readBytes(folder / "VexaLive_2026-12-13.mjf"); }

    TempFolder folder;
    std::int64_t ticks = 0;
    std::chrono::system_clock::time_point day = [] {
        std::tm local{};
        local.tm_year = 2026 - 1900;
        local.tm_mon = 11;
        local.tm_mday = 13;
        local.tm_hour = 21;
        local.tm_min = 5;
        local.tm_sec = 9;
        local.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&local));
    }();
};

const std::string stamp = "[2026-12-13 21:05:09]";
const std::string header = stamp +
                           "[Start  ] Process \"/opt/vexa/VexaLive\" version \"5.0.0.0\" running "
                           "on \"SHACK\\op\"\r\n";

TEST_F(JournalFile, LinesWithLevelsElapsedTimesAndLeaks) {
    Journal journal(folder.path(), "VexaLive", environment());
    ASSERT_TRUE(journal.isOpen());
    EXPECT_EQ(journal.path(), folder / "VexaLive_2026-12-13.mjf");
    journal.writeEvent("Connecting to Server", JournalLevel::Begin);
    journal.writeEvent("two\r\nline\n\rbreaks\nand\rmore", JournalLevel::Info);
    ticks = 2500;
    journal.writeEvent("", JournalLevel::End);
    journal.writeEvent("no begin left", JournalLevel::End);
    journal.writeEvent("Start Monitor for A", JournalLevel::Begin);
    ticks = 3000;
    journal.writeEvent("Start Logging B", JournalLevel::Begin);
    journal.writeEvent("Server open failed", JournalLevel::Warning);
    ticks = 64000;
    journal.close(3);
    EXPECT_EQ(content(),
              header + stamp + "[Begin  ] Connecting to Server\r\n" + stamp +
                  "[Info   ] two line breaks and more\r\n" + stamp +
                  "[End    ] Elapsed time: 00:00:02\r\n" + stamp + "[End    ] no begin left\r\n" +
                  stamp + "[Begin  ] Start Monitor for A\r\n" + stamp +
                  "[Begin  ] Start Logging B\r\n" + stamp + "[Warning] Server open failed\r\n" +
                  stamp + "[End    ] Freeing internal timer leak - Elapsed time: 00:01:01\r\n" +
                  stamp + "[End    ] Freeing internal timer leak - Elapsed time: 00:01:02\r\n" +
                  stamp + "[System ] Process terminated with exit code 3\r\n");
}

TEST_F(JournalFile, LaterRunsOfTheDayAppendAfterAnEmptyLine) {
    Journal(folder.path(), "VexaLive", environment()).close(0);
    const std::string firstRun = content();
    EXPECT_EQ(firstRun, header + stamp + "[System ] Process terminated with exit code 0\r\n");
    Journal(folder.path(), "VexaLive", environment()).close(0);
    EXPECT_EQ(content(), firstRun + "\r\n" + firstRun);

    day += std::chrono::hours(24);
    Journal(folder.path(), "VexaLive", environment()).close(0);
    EXPECT_EQ(readBytes(folder / "VexaLive_2026-12-14.mjf").substr(0, 1), "[");
    EXPECT_EQ(content(), firstRun + "\r\n" + firstRun);
}

TEST_F(JournalFile, SecondCopyWritesNothing) {
    Journal first(folder.path(), "VexaLive", environment());
    Journal second(folder.path(), "VexaLive", environment());
    EXPECT_TRUE(first.isOpen());
    EXPECT_FALSE(second.isOpen());
    second.writeEvent("from the second copy", JournalLevel::Info);
    second.close(0);
    first.close(0);
    EXPECT_EQ(content().find("second copy"), std::string::npos);
    EXPECT_EQ(content().find("exit code"), content().rfind("exit code"));
}

TEST_F(JournalFile, UnwritableFolderMeansNoJournalAndNoError) {
    Journal journal(folder / "missing", "VexaLive", environment());
    EXPECT_FALSE(journal.isOpen());
    EXPECT_NO_THROW(journal.writeEvent("x", JournalLevel::Info));
    EXPECT_NO_THROW(journal.close(0));
}

TEST_F(JournalFile, EmptyBaseNameLeavesOutTheUnderscore) {
    Journal(folder.path(), "", environment()).close(0);
    EXPECT_FALSE(readBytes(folder / "2026-12-13.mjf").empty());
}

}  // namespace
}  // namespace vexa::live

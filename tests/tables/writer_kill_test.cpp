// A writer killed at random moments: the table still opens, keeps every record whose post had
// returned, and its indexes pass the check or are repaired by a rebuild.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_maintenance.h"
#include "platform/tables/dbase_table.h"
#include "tests/support/temp_folder.h"

namespace vexa::tables {
namespace {

std::string callOf(std::uint32_t n) {
    return std::string("K").append(std::to_string(n * 7919 % 100000));
}

bool isCallOf(const std::string& text, std::uint32_t n) {
    return text == callOf(n) || text == callOf(n) + "E";
}

// Appends records for ever, and now and then edits the call sign of an earlier one (an edit
// writes its index pages at once, so a kill can fall among them), telling the parent the number
// of each append whose post returned.
[[noreturn]] void writeUntilKilled(const std::filesystem::path& dbf, int reportPipe) {
    try {
        DbaseTable table(dbf, "", Access::readWrite);
        for (std::uint32_t n = static_cast<std::uint32_t>(table.structure().recordCount) + 1;;
             ++n) {
            if (n % 3 == 0) {
                table.first();
                for (std::uint32_t skip = n / 2; skip > 1; --skip) {
                    table.next();
                }
                table.edit();
                table.setText("Callsign", callOf(table.recordNumber()) +
                                              (table.text("Callsign").back() == 'E' ? "" : "E"));
                table.post();
            }
            table.append();
            table.setText("Callsign", callOf(n));
            table.setText("Band", std::to_string(n % 13) + "M");
            table.setText("Date", "2020-02-02");
            table.post();
            if (::write(reportPipe, &n, sizeof n) != sizeof n) {
                _exit(3);
            }
        }
    } catch (...) {
        _exit(2);
    }
}

TEST(WriterKill, LeavesEveryReturnedPostAndARepairableIndex) {
    test::TempFolder folder;
    const std::filesystem::path dbf = createWorkArea(folder.path());
    std::mt19937 random(4242);
    std::uint32_t confirmed = 0;
    for (int trial = 0; trial < 12; ++trial) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            writeUntilKilled(dbf, fds[1]);
        }
        ::close(fds[1]);
        const int posts = std::uniform_int_distribution<int>(1, 150)(random);
        std::uint32_t n = 0;
        for (int i = 0; i < posts && ::read(fds[0], &n, sizeof n) == sizeof n; ++i) {
            confirmed = std::max(confirmed, n);
        }
        ::usleep(std::uniform_int_distribution<unsigned>(0, 3000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        while (::read(fds[0], &n, sizeof n) == sizeof n) {
            confirmed = std::max(confirmed, n);
        }
        ::close(fds[0]);

        {
            DbaseTable table(dbf, "", Access::readOnly);
            ASSERT_GE(table.structure().recordCount, confirmed) << "trial " << trial;
            for (std::uint32_t record = 1; record <= confirmed; ++record, table.next()) {
                ASSERT_EQ(table.recordNumber(), record);
                ASSERT_TRUE(isCallOf(table.text("Callsign"), record)) << table.text("Callsign");
            }
        }
        if (!checkDbaseTable(dbf).empty()) {
            rebuildDbaseIndex(dbf);
        }
        ASSERT_EQ(checkDbaseTable(dbf), std::vector<std::string>{}) << "trial " << trial;
    }
    EXPECT_GT(confirmed, 12u);
}

}  // namespace
}  // namespace vexa::tables

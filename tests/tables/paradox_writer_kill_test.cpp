// A writer killed at random points: every record whose post had returned is still in the table,
// and check() passes or a rebuild repairs the index so that it does.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/tables/paradox_check.h"
#include "platform/tables/paradox_create.h"
#include "platform/tables/paradox_rebuild.h"
#include "platform/tables/paradox_table.h"
#include "platform/tables/table_error.h"
#include "tests/support/temp_folder.h"

namespace vexa::tables {
namespace {

// Runs in the child: posts records with keys from `seed` and reports each key once its post has
// returned, until killed.
[[noreturn]] void postUntilKilled(const std::filesystem::path& path, unsigned seed, int report) {
    try {
        ParadoxTable table(path, Access::readWrite);
        std::mt19937 random(seed);
        while (true) {
            const std::string call = "K" + std::to_string(random() % 1000000);
            const std::string time = std::to_string(1000 + random() % 9000);
            table.append();
            table.setText("Callsign", call);
            table.setText("Time", time);
            table.setText("Band", "20M");
            try {
                table.post();
            } catch (const TableError&) {
                table.cancel();
                continue;
            }
            const std::string line = call + " " + time + "\n";
            if (::write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
                ::_exit(3);
            }
        }
    } catch (...) {
        ::_exit(2);
    }
}

struct Posted {
    std::string call;
    std::string time;
};

TEST(ParadoxWriterKilled, KeepsEveryPostedRecordAndIsRepairable) {
    const test::TempFolder folder;
    const std::filesystem::path path = createContactLog(folder.path());
    std::vector<Posted> posted;
    std::mt19937 random(8086);
    for (unsigned trial = 0; trial < 8; ++trial) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            postUntilKilled(path, 1000 + trial, pipeEnds[1]);
        }
        ::close(pipeEnds[1]);
        FILE* reports = ::fdopen(pipeEnds[0], "r");
        const std::size_t wanted = 20 + random() % 300;
        char line[64];
        std::size_t received = 0;
        while (received < wanted && std::fgets(line, sizeof line, reports) != nullptr) {
            char call[32];
            char time[32];
            if (std::sscanf(line, "%31s %31s", call, time) == 2) {
                posted.push_back({call, time});
                ++received;
            }
        }
        ::kill(child, SIGKILL);
        // Reports written before the kill belong to posts that had returned.
        while (std::fgets(line, sizeof line, reports) != nullptr) {
            char call[32];
            char time[32];
            if (std::sscanf(line, "%31s %31s", call, time) == 2) {
                posted.push_back({call, time});
            }
        }
        std::fclose(reports);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);

        if (!checkParadoxTable(path).empty()) {
            rebuildParadoxIndex(path);
        }
        ASSERT_EQ(checkParadoxTable(path), std::vector<std::string>{}) << "trial " << trial;
        ParadoxTable table(path, Access::readOnly);
        for (const Posted& p : posted) {
            table.startKey();
            table.setText("Callsign", p.call);
            table.setText("Time", p.time);
            table.setText("Band", "20M");
            ASSERT_TRUE(table.gotoKey()) << p.call << " " << p.time << " lost in trial " << trial;
        }
    }
}

}  // namespace
}  // namespace vexa::tables

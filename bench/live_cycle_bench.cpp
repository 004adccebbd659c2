// The agent's costs: the CPU time of an idle cycle (logger running, connected, no request), and
// a 1 MB upload and download on loopback against the curl command line doing the same.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/median_time.h"
#include "common/process_check.h"
#include "live/transfer_cycle.h"
#include "tests/support/fake_process.h"
#include "tests/support/ftp_test_server.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int idleCycles = 500;
constexpr int rounds = 5;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main() {
    vexa::test::FakeLogger logger;
    vexa::test::FtpTestServer server;
    std::filesystem::create_directories(server.root() / "VexaNets");
    vexa::test::TempFolder activeNets;
    const std::string payload(1 << 20, 'n');
    vexa::test::writeBytes(server.root() / "VexaNets" / "Big.txt", payload);
    vexa::test::writeBytes(activeNets / "Up.txt", payload);

    vexa::live::AgentSettings settings;
    settings.monitorRefSeconds = "10";
    settings.loggingSeconds = "10";
    settings.homeURL = "127.0.0.1";
    settings.homePort = std::to_string(server.port());
    settings.homePasv = "TRUE";
    settings.homeFolder = "VexaNets/";
    settings.homeActiveNets = activeNets.path().string() + "/";
    settings.homeID = vexa::test::FtpTestServer::user;
    settings.homePassword = vexa::test::FtpTestServer::password;

    vexa::ftp::FtpClient client;
    vexa::live::TransferCycle cycle(
        client,
        {[] { return vexa::processExists("Vexa.exe"); }, [] {},
         [] { return std::chrono::system_clock::now(); },
         [](const std::string&, const std::string&) {}, [](const vexa::live::ProgressDisplay&) {},
         [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }});
    cycle.run(settings);  // connects
    const double cpuBefore = processCpuSeconds();
    for (int i = 0; i < idleCycles; ++i) {
        cycle.run(settings);
    }
    const double idleMilliseconds = (processCpuSeconds() - cpuBefore) * 1000 / idleCycles;

    const double transfers = vexa::bench::medianSeconds([&] {
        vexa::test::writeBytes(activeNets / "MonNet.txt", "Big.txt");
        vexa::test::writeBytes(activeNets / "LogNet.txt", "Up.txt");
        cycle.run(settings);
    });
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/VexaNets/";
    const std::string login = " -s --ftp-pasv --disable-epsv -u " +
                              std::string(vexa::test::FtpTestServer::user) + ":" +
                              vexa::test::FtpTestServer::password;
    // "--next" keeps the one connection while starting the second transfer's own options.
    const std::string command = "curl" + login + " -o /dev/null " + url + "Big.txt --next" + login +
                                " -T " + (activeNets / "Up.txt").string() + " " + url + "Up.txt";
    int status = 0;
    const double curl = vexa::bench::medianSeconds([&] { status = std::system(command.c_str()); });
    if (status != 0) {
        std::fprintf(stderr, "curl failed with status %d\n", status);
        return 1;
    }
    std::printf("idle cycle: %.3f ms of CPU (mean of %d; goal < 2)\n", idleMilliseconds,
                idleCycles);
    std::printf("1 MB download and upload in one cycle: %.3f s (median of %d)\n", transfers,
                rounds);
    std::printf("curl command line, same transfers: %.3f s\n", curl);
    std::printf("ratio: %.2f (goal <= 1.5)\n", transfers / curl);
    return 0;
}

// A viewer listing run over 100 net files of 5 KB on loopback, against the curl command line
// fetching the same files over one connection. Prints the median of five runs of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/median_time.h"
#include "tests/support/ftp_test_server.h"
#include "tests/support/temp_folder.h"
#include "viewer/net_listing.h"

namespace {

constexpr int fileCount = 100;
constexpr int rounds = 5;

std::string fileName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "Net %03d_2026-12-13.txt", i);
    return name;
}

}  // namespace

int main() {
    vexa::test::FtpTestServer server;
    const auto folder = server.root() / "VexaNets";
    std::filesystem::create_directories(folder);
    std::string body = "Net Date: 2026-12-13\r\nBand: 80m\r\nMode: LSB\r\n";
    while (body.size() < 5000) {
        body += "W1AW     Hiram     Newington  CT   checked in\r\n";
    }
    for (int i = 0; i < fileCount; ++i) {
        vexa::test::writeBytes(folder / fileName(i), body);
    }

    vexa::test::TempFolder programFolder;
    vexa::ftp::FtpClient client;
    client.setServer({"127.0.0.1", server.port(), vexa::test::FtpTestServer::user,
                      vexa::test::FtpTestServer::password, true});
    vexa::viewer::NetListing listing(client, programFolder.path());
    listing.setFolder("VexaNets/");
    std::size_t rows = 0;
    const double ours = vexa::bench::medianSeconds([&] {
        rows = 0;
        listing.run([&rows](const vexa::viewer::NetRow&) { ++rows; });
    });
    if (rows != fileCount) {
        std::fprintf(stderr, "listing run gave %zu rows, expected %d\n", rows, fileCount);
        return 1;
    }

    std::string command = "curl -s --ftp-pasv --disable-epsv -u " +
                          std::string(vexa::test::FtpTestServer::user) + ":" +
                          vexa::test::FtpTestServer::password;
    for (int i = 0; i < fileCount; ++i) {
        std::string escaped = fileName(i);
        escaped.replace(escaped.find(' '), 1, "%20");
        command += " -o /dev/null ftp://127.0.0.1:" + std::to_string(server.port()) + "/VexaNets/" +
                   escaped;
    }
    int curlStatus = 0;
    const double curl =
        vexa::bench::medianSeconds([&] { curlStatus = std::system(command.c_str()); });
    if (curlStatus != 0) {
        std::fprintf(stderr, "curl failed with status %d\n", curlStatus);
        return 1;
    }

    std::printf("viewer listing run, %d files of %zu bytes: %.3f s (median of %d)\n", fileCount,
                body.size(), ours, rounds);
    std::printf("curl command line, same files, one connection: %.3f s\n", curl);
    std::printf("ratio: %.2f (goal <= 1.5)\n", ours / curl);
    return 0;
}

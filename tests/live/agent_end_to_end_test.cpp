// The real VexaLive program in a logger folder of its own, against a real FTP server and a fake
// logger process.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "tests/support/fake_process.h"
#include "tests/support/ftp_test_server.h"
#include "tests/support/password_encoding.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::FtpTestServer;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;
using namespace std::chrono_literals;

class Agent {
public:
    Agent(const fs::path& executable, const fs::path& runtimeFolder) {
        std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen",
                                              "XDG_RUNTIME_DIR=" + runtimeFolder.string()};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string text = *variable;
            if (!text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("XDG_RUNTIME_DIR=")) {
                variables.push_back(text);
            }
        }
        std::vector<char*> environment;
        for (std::string& text : variables) {
            environment.push_back(text.data());
        }
        environment.push_back(nullptr);
        std::string program = executable.string();
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environment.data()) != 0) {
            throw std::runtime_error("cannot start " + program);
        }
    }
    ~Agent() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status once the agent has ended by itself, or nothing.
    std::optional<int> exitStatus() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exitStatus_;
    }

private:
    pid_t pid_ = 0;
    std::optional<int> exitStatus_;
};

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

TEST(AgentEndToEnd, CarriesRequestsWritesItsJournalAndEndsWithTheLogger) {
    test::FakeLogger logger;
    FtpTestServer server;
    fs::create_directories(server.root() / "VexaNets");
    writeBytes(server.root() / "VexaNets" / "Evening.txt", "Net Date: 2026-12-13\r\n");

    TempFolder programFolder;
    TempFolder runtimeFolder;
    fs::permissions(runtimeFolder.path(), fs::perms::owner_all);
    fs::copy_file(VEXA_LIVE_BINARY, programFolder / "VexaLive");
    const fs::path activeNets = programFolder / "ActiveNets";
    fs::create_directories(activeNets);
    writeBytes(
        programFolder / "Vexa.ini",
        "[Online]\r\nHomeURL=127.0.0.1\r\nHomePort=" + std::to_string(server.port()) +
            "\r\nHomePasv=TRUE\r\nHomeFolder=VexaNets/\r\nHomeActiveNets=" + activeNets.string() +
            "/\r\nHomeID=" + test::encodeAsLogger(FtpTestServer::user) +
            "\r\nHomePassword=" + test::encodeAsLogger(FtpTestServer::password) +
            "\r\nLoggingSeconds=1\r\nMonitorRefSeconds=1\r\n\r\n[ProgramSettings]\r\n"
            "Trace=YES\r\n\r\n[ccL Position]\r\nTop=40\r\nLeft=50\r\n");
    writeBytes(activeNets / "Morning.txt", "Net Date: 2026-12-14\r\n");
    writeBytes(activeNets / "LogNet.txt", "Morning.txt\r\n");

    Agent agent(programFolder / "VexaLive", runtimeFolder.path());
    EXPECT_TRUE(test::waitFor([&] { return !fs::exists(activeNets / "LogNet.txt"); }));
    EXPECT_EQ(readBytes(server.root() / "VexaNets" / "Morning.txt"), "Net Date: 2026-12-14\r\n");

    writeBytes(activeNets / "MonNet.txt", "Evening.txt\r\n");
    EXPECT_TRUE(test::waitFor([&] { return !fs::exists(activeNets / "MonNet.txt"); }));
    EXPECT_EQ(readBytes(activeNets / "Evening.txt"), "Net Date: 2026-12-13\r\n");
    EXPECT_FALSE(agent.exitStatus().has_value());

    logger.end();
    ASSERT_TRUE(test::waitFor([&] { return agent.exitStatus().has_value(); }));
    EXPECT_EQ(agent.exitStatus(), 0);

    const std::string journal = readBytes(programFolder / ("VexaLive_" + today() + ".mjf"));
    for (const char* line :
         {"][Start  ] Process \"", "][Info   ] Change directory to: VexaNets/\r\n",
          "][End    ] List Uploaded to server - Elapsed time: 00:00:0",
          "][End    ] List downloaded - Elapsed time: 00:00:0",
          "][Info   ] Logger is not running\r\n",
          "][System ] Process terminated with exit code 0\r\n"}) {
        EXPECT_NE(journal.find(line), std::string::npos) << line << "\nin\n" << journal;
    }
    EXPECT_EQ(journal.find(FtpTestServer::password), std::string::npos);
    const std::string settings = readBytes(programFolder / "Vexa.ini");
    EXPECT_NE(settings.find("Top=40\r\nLeft=50\r\n"), std::string::npos) << settings;
}

}  // namespace
}  // namespace vexa

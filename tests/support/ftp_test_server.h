#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace vexa::test {

// A test FTP server (tests/support/ftp_server.py) running in its own process on 127.0.0.1.
// The folder it serves is a fresh temporary folder.
class FtpTestServer {
public:
    static constexpr const char* user = "station";
    static constexpr const char* password = "s3cret-pw";

    explicit FtpTestServer(const std::string& mode = "serve") {
        int output[2];
        if (::pipe(output) != 0) {
            throw std::runtime_error("cannot make a pipe for the test FTP server");
        }
        const std::string script = std::string(VEXA_SOURCE_DIR) + "/tests/support/ftp_server.py";
        const std::string rootPath = root_.path().string();
        const std::string log = logPath().string();
        const char* argv[] = {"/usr/bin/python3", script.c_str(), mode.c_str(),
                              rootPath.c_str(),   user,           password,
                              log.c_str(),        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const int spawned =
            posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        std::string line;
        char c = 0;
        while (spawned == 0 && ::read(output[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(output[0]);
        if (spawned != 0 || line.empty()) {
            throw std::runtime_error("the test FTP server did not start (mode " + mode + ")");
        }
        port_ = std::stoi(line);
    }
    ~FtpTestServer() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    int port() const { return port_; }
    const std::filesystem::path& root() const { return root_.path(); }
    // How many logins the server has seen.
    int logins() const {
        const std::string log = readBytes(logPath());
        int count = 0;
        for (std::size_t at = log.find("login"); at != std::string::npos;
             at = log.find("login", at + 1)) {
            ++count;
        }
        return count;
    }

private:
    std::filesystem::path logPath() const { return state_.path() / "server.log"; }
    TempFolder root_;
    TempFolder state_;
    pid_t pid_ = 0;
    int port_ = 0;
};

}  // namespace vexa::test

#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "common/process_check.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace vexa::test {

// A copy of sleep running as "Vexa.exe", which the program takes for the logger.
class FakeLogger {
public:
    FakeLogger() {
        const std::filesystem::path executable = folder_ / "Vexa.exe";
        std::filesystem::copy_file("/bin/sleep", executable);
        std::string seconds = "60";
        std::string path = executable.string();
        char* argv[] = {path.data(), seconds.data(), nullptr};
        if (posix_spawn(&pid_, executable.c_str(), nullptr, nullptr, argv, environ) != 0) {
            throw std::runtime_error("cannot start " + path);
        }
        for (int i = 0; i < 500 && !processExists("Vexa.exe"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~FakeLogger() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    FakeLogger(const FakeLogger&) = delete;
    FakeLogger& operator=(const FakeLogger&) = delete;

private:
    TempFolder folder_;
    pid_t pid_ = 0;
};

}  // namespace vexa::test

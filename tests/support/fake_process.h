#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace vexa::test {

// A copy of sleep running under a chosen file name and first command-line word.
class FakeProcess {
public:
    FakeProcess(const std::filesystem::path& executable, const std::string& firstWord) {
        std::filesystem::copy_file("/bin/sleep", executable);
        std::string seconds = "60";
        char* argv[] = {const_cast<char*>(firstWord.c_str()), seconds.data(), nullptr};
        if (posix_spawn(&pid_, executable.c_str(), nullptr, nullptr, argv, environ) != 0) {
            throw std::runtime_error("cannot start " + executable.string());
        }
        // posix_spawn returns while the kernel is still finishing the exec: for a moment the
        // child shows the test program's short name, or an empty command line.
        const std::string comm = executable.filename().string().substr(0, 15);
        const std::string commandLine = firstWord + '\0' + seconds + '\0';
        for (int i = 0; i < 500 && (readProcFile("comm") != comm + "\n" ||
                                    readProcFile("cmdline") != commandLine);
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~FakeProcess() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    FakeProcess(const FakeProcess&) = delete;
    FakeProcess& operator=(const FakeProcess&) = delete;

private:
    std::string readProcFile(const char* name) const {
        return test::readBytes("/proc/" + std::to_string(pid_) + "/" + name);
    }
    pid_t pid_ = 0;
};

// A stand-in for the logger: a copy of sleep named "Vexa.exe" in a folder of its own.
class FakeLogger {
public:
    FakeLogger()
        : process_(std::make_unique<FakeProcess>(folder_ / "Vexa.exe",
                                                 (folder_ / "Vexa.exe").string())) {}
    void end() { process_.reset(); }

private:
    TempFolder folder_;
    std::unique_ptr<FakeProcess> process_;
};

}  // namespace vexa::test

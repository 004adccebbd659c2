#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/support/temp_folder.h"

namespace vexa::test {

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs a shell command line built by the test from its own temporary paths.
inline CommandResult runCommand(const std::string& commandLine) {
    std::FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + commandLine);
    }
    CommandResult result;
    std::array<char, 4096> buffer;
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        result.output.append(buffer.data(), got);
    }
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

// One run of a command-line tool with its standard input, output and error in files of a
// folder of the test's.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

inline ToolRun runTool(const std::string& tool, const TempFolder& folder,
                       const std::string& arguments, const std::string& input = {}) {
    writeBytes(folder / "stdin.txt", input);
    const std::string command =
        quoted(tool) + " " + arguments + " <" + quoted((folder / "stdin.txt").string()) + " >" +
        quoted((folder / "stdout.txt").string()) + " 2>" + quoted((folder / "stderr.txt").string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readBytes(folder / "stdout.txt"),
            readBytes(folder / "stderr.txt")};
}

}  // namespace vexa::test

#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

namespace vexa::test {

// One run of a command-line tool at a terminal of its own (a new pseudo-terminal as its standard
// input and error) with its standard output in a file of a folder of the test's: what the tool
// showed on the terminal, line ends as it wrote them, apart from what it printed.
struct TerminalRun {
    int exitCode;
    std::string terminal;
    std::string out;
};

inline TerminalRun runAtTerminal(const std::string& tool, const TempFolder& folder,
                                 const std::string& arguments) {
    const std::string command =
        quoted(tool) + " " + arguments + " >" + quoted((folder / "stdout.txt").string());
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        throw std::runtime_error("cannot open a pseudo-terminal for " + command);
    }
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            shown.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the tool has ended and closed the terminal
        }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The terminal turns each line feed into carriage return and line feed.
    for (std::size_t at = shown.find("\r\n"); at != std::string::npos;
         at = shown.find("\r\n", at)) {
        shown.erase(at, 1);
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown, readBytes(folder / "stdout.txt")};
}

}  // namespace vexa::test

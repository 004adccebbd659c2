#include "common/process_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

namespace vexa {
namespace {

std::string upperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::string_view fileNamePart(std::string_view name) {
    const std::size_t delimiter = name.find_last_of("/\\:");
    return delimiter == std::string_view::npos ? name : name.substr(delimiter + 1);
}

// The whole content of a /proc file, or what could be read of it: a process may end at any time,
// and its files then fail to read.
std::string readProcFile(const std::string& path) {
    std::string content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return content;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

bool isProcessFolderName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool processNameMatches(std::string_view entryName, std::string_view wantedName) {
    const std::string wanted = upperAscii(wantedName);
    return upperAscii(fileNamePart(entryName)) == wanted || upperAscii(entryName) == wanted;
}

std::vector<std::string> runningProcessNames() {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator processes("/proc", error);
    for (; !error && processes != std::filesystem::directory_iterator();
         processes.increment(error)) {
        const auto& entry = *processes;
        const std::string pid = entry.path().filename().string();
        if (!isProcessFolderName(pid)) {
            continue;
        }
        // A process may end between the listing and these reads; it then has no names.
        std::string comm = readProcFile(entry.path().string() + "/comm");
        if (!comm.empty() && comm.back() == '\n') {
            comm.pop_back();
        }
        if (!comm.empty()) {
            names.push_back(std::move(comm));
        }
        const std::string commandLine = readProcFile(entry.path().string() + "/cmdline");
        const std::string firstWord = commandLine.substr(0, commandLine.find('\0'));
        if (!firstWord.empty()) {
            names.push_back(firstWord);
        }
    }
    return names;
}

bool processExists(std::string_view exeName) {
    bool found = false;
    // The whole list is walked even after a match, as the logger's own check does.
    for (const std::string& name : runningProcessNames()) {
        if (processNameMatches(name, exeName)) {
            found = true;
        }
    }
    return found;
}

}  // namespace vexa

#include "common/process_check.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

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

std::string readSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    if (error) {
        return names;
    }
    for (const auto& entry : processes) {
        const std::string pid = entry.path().filename().string();
        if (!isProcessFolderName(pid)) {
            continue;
        }
        // A process may end between the listing and these reads; it then has no names.
        std::string comm = readSmallFile(entry.path() / "comm");
        if (!comm.empty() && comm.back() == '\n') {
            comm.pop_back();
        }
        if (!comm.empty()) {
            names.push_back(std::move(comm));
        }
        const std::string commandLine = readSmallFile(entry.path() / "cmdline");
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

#include "live/journal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace vexa::live {
namespace {

const char* levelName(JournalLevel level) {
    switch (level) {
        case JournalLevel::Start:
            return "Start  ";
        case JournalLevel::System:
            return "System ";
        case JournalLevel::Begin:
            return "Begin  ";
        case JournalLevel::End:
            return "End    ";
        case JournalLevel::Info:
            return "Info   ";
        case JournalLevel::Warning:
            return "Warning";
        case JournalLevel::Error:
            return "Error  ";
        case JournalLevel::Data:
            return "Data   ";
        case JournalLevel::Action:
            return "Action ";
    }
    return "Info   ";
}

std::string localTimeText(std::chrono::system_clock::time_point when, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Blanks and control characters at either end go, as the logger's platform trims text.
std::string trimmed(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') {
        ++first;
    }
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') {
        --last;
    }
    return text.substr(first, last - first);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

JournalEnvironment JournalEnvironment::ofThisProcess() {
    JournalEnvironment environment;
    environment.tickMilliseconds = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    environment.now = [] { return std::chrono::system_clock::now(); };
    std::error_code error;
    environment.executablePath = std::filesystem::read_symlink("/proc/self/exe", error).string();
    environment.version = VEXA_VERSION;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) {
        environment.computer = host;
    }
    if (const passwd* account = ::getpwuid(::geteuid())) {
        environment.user = std::string(account->pw_name).substr(0, 255);
    }
    return environment;
}

std::string Journal::baseNameOf(const std::string& executableFileName) {
    std::string base = executableFileName;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t dot = base.rfind('.');
        if (dot != std::string::npos) {
            base.erase(dot);
        }
    }
    return trimmed(base);
}

std::string Journal::elapsedText(std::int64_t milliseconds) {
    const auto seconds = static_cast<std::int64_t>(std::nearbyint(milliseconds / 1000.0));
    char text[48];
    std::snprintf(
        text, sizeof text, "%2.2lld:%2.2lld:%2.2lld", static_cast<long long>(seconds / 3600),
        static_cast<long long>((seconds / 60) % 60), static_cast<long long>(seconds % 60));
    return text;
}

Journal::Journal(const std::filesystem::path& programFolder, const std::string& baseName,
                 JournalEnvironment environment)
    : environment_(std::move(environment)) {
    const std::string date = localTimeText(environment_.now(), "%Y-%m-%d");
    path_ = programFolder / ((baseName.empty() ? "" : baseName + "_") + date + ".mjf");
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    // Only one running copy writes the journal; the others leave it alone.
    struct stat status {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &status) != 0 ||
        (status.st_size > 0 && !writeAll(fd, "\r\n"))) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    try {
        writeLine("Process \"" + environment_.executablePath + "\" version \"" +
                      environment_.version + "\" running on \"" + environment_.computer + "\\" +
                      environment_.user + "\"",
                  JournalLevel::Start);
    } catch (const std::exception&) {
        ::close(fd_);
        fd_ = -1;
    }
}

Journal::~Journal() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void Journal::writeEvent(const std::string& text, JournalLevel level) {
    std::string line = text;
    replaceAll(line, "\n\r", " ");
    replaceAll(line, "\r\n", " ");
    replaceAll(line, "\n", " ");
    replaceAll(line, "\r", " ");
    if (level == JournalLevel::Begin) {
        begins_.push_back(environment_.tickMilliseconds());
    } else if (level == JournalLevel::End && !begins_.empty()) {
        const std::string elapsed = elapsedText(environment_.tickMilliseconds() - begins_.back());
        begins_.pop_back();
        line += line.empty() ? "Elapsed time: " + elapsed : " - Elapsed time: " + elapsed;
    }
    if (fd_ >= 0) {
        writeLine(line, level);
    }
}

void Journal::close(int exitCode) {
    while (!begins_.empty()) {
        writeEvent("Freeing internal timer leak", JournalLevel::End);
    }
    writeEvent("Process terminated with exit code " + std::to_string(exitCode),
               JournalLevel::System);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void Journal::writeLine(const std::string& text, JournalLevel level) {
    const std::string line = "[" + localTimeText(environment_.now(), "%Y-%m-%d %H:%M:%S") + "][" +
                             levelName(level) + "] " + text + "\r\n";
    if (!writeAll(fd_, line) || ::fdatasync(fd_) != 0) {
        throw std::runtime_error("Cannot write to the trace journal " + path_.string() + ": " +
                                 std::strerror(errno));
    }
}

}  // namespace vexa::live

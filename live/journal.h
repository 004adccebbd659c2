#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vexa::live {

enum class JournalLevel { Start, System, Begin, End, Info, Warning, Error, Data, Action };

// What the journal needs from the running system, so that tests can fix the clock.
struct JournalEnvironment {
    std::function<std::int64_t()> tickMilliseconds;              // a monotonic stopwatch
    std::function<std::chrono::system_clock::time_point()> now;  // the local wall clock
    std::string executablePath;
    std::string version;   // "major.minor.release.build", or empty
    std::string computer;  // computer name
    std::string user;      // logon name

    static JournalEnvironment ofThisProcess();
};

// The agent's trace journal: one file per day of program start in the program folder, appended
// to by every run, a line per event ("[stamp][level] text" with CR LF), flushed to disk after
// every line. A journal that cannot be opened (another running copy holds it) stays closed for
// the whole run and every line is skipped.
class Journal {
public:
    Journal(const std::filesystem::path& programFolder, const std::string& baseName,
            JournalEnvironment environment);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

    // Throws when the file refuses a line after it was opened.
    void writeEvent(const std::string& text, JournalLevel level);
    // The leak lines for unmatched begins, then the exit code line; the file is closed after.
    void close(int exitCode);

    // "VexaLive" of "VexaLive.exe", with blanks cut; the journal's file name starts with it.
    static std::string baseNameOf(const std::string& executableFileName);
    // Milliseconds as "hh:mm:ss", the seconds rounded half to even; hours may pass 99.
    static std::string elapsedText(std::int64_t milliseconds);

private:
    void writeLine(const std::string& text, JournalLevel level);

    JournalEnvironment environment_;
    std::filesystem::path path_;
    int fd_ = -1;
    std::vector<std::int64_t> begins_;
};

}  // namespace vexa::live

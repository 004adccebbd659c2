#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa::backup {

enum class Phase { Start, Progress, End };

// What to do about a file that could not be stored or restored.
enum class FailureAnswer {
    Abort,   // give up the current mask: a backup stores none of its files, a restore stops it
    Retry,   // try the same file again
    Ignore,  // leave the file out and go on
};

// What a backup or restore tells the user while it works. Each mask is one operation with its
// own start and end; every report may ask to cancel by returning false.
class RunProgress {
public:
    virtual ~RunProgress() = default;

    // The share of the current operation that is done, 0 to 100.
    virtual bool overall(double percent, Phase phase) = 0;
    // The file being stored or restored and the share of it that is done, 0 to 100.
    virtual bool file(const std::string& fileName, double percent) = 0;
    // A file failed, as the message says (it names the file); nothing of it was written.
    virtual FailureAnswer fileFailed(const std::string& message) = 0;
};

// The share of `whole` that `part` is, 0 to 100. A file that grows while it is read must not
// push a gauge past its end, and an empty whole counts as done.
inline double percentOf(std::uint64_t part, std::uint64_t whole) {
    return whole == 0
               ? 100.0
               : std::min(100.0, 100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

enum class RunOutcome { Completed, Cancelled };

struct RunResult {
    RunOutcome outcome = RunOutcome::Completed;
    // The files that failed and were left out by the user's answer, in the order they came.
    std::vector<std::string> leftOut;
};

}  // namespace vexa::backup

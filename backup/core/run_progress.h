#pragma once

#include <string>

namespace vexa::backup {

enum class Phase { Start, Progress, End };

// What a backup or restore tells the user while it works. Each mask is one operation with its
// own start and end; every report may ask to cancel by returning false.
class RunProgress {
public:
    virtual ~RunProgress() = default;

    // The share of the current operation that is done, 0 to 100.
    virtual bool overall(double percent, Phase phase) = 0;
    // The file being stored or restored and the share of it that is done, 0 to 100.
    virtual bool file(const std::string& fileName, double percent) = 0;
};

enum class RunOutcome { Completed, Cancelled };

}  // namespace vexa::backup

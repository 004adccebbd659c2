#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace vexa::tools {

// A progress bar on standard error for a command that walks many records, drawn only when
// standard error is a terminal: scripts and tests that capture it get the messages alone. The
// line is redrawn when the shown percentage moves, at most five times a second, and ended before
// anything else can reach standard error, also when the command fails midway.
class TerminalProgress {
public:
    // `label` leads the line, e.g. the command's name.
    explicit TerminalProgress(std::string label);
    // Ends a line that a failure left open, so that the error message starts a line of its own.
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // The number of records the work will go through; a bar is drawn only for more than none.
    void start(std::size_t total);
    // For work whose total is known only at its end: the count so far instead of a bar.
    void startCounting();
    void update(std::size_t done);
    // Shows the full bar and ends its line; nothing when no bar was drawn.
    void finish();

private:
    void draw(std::size_t done);
    void endLine();

    std::string label_;
    bool onTerminal_;
    bool lineOpen_ = false;
    bool counting_ = false;
    std::size_t done_ = 0;  // the latest count, drawn or not
    std::size_t total_ = 0;
    std::size_t percent_ = 0;
    std::chrono::steady_clock::time_point drawn_{};
};

}  // namespace vexa::tools

#include "tools/terminal_progress.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

namespace vexa::tools {
namespace {

constexpr std::size_t barWidth = 30;
constexpr auto redrawInterval = std::chrono::milliseconds(200);

}  // namespace

TerminalProgress::TerminalProgress(std::string label)
    : label_(std::move(label)), onTerminal_(::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
    endLine();
}

void TerminalProgress::start(std::size_t total) {
    total_ = total;
    if (onTerminal_ && total_ != 0) {
        draw(0);
    }
}

void TerminalProgress::startCounting() {
    counting_ = true;
    if (onTerminal_) {
        draw(0);
    }
}

void TerminalProgress::update(std::size_t done) {
    if (!lineOpen_) {
        return;
    }
    done = counting_ ? done : std::min(done, total_);
    done_ = done;
    if (!counting_ && done * 100 / total_ == percent_) {
        return;
    }
    if (std::chrono::steady_clock::now() - drawn_ < redrawInterval) {
        return;
    }
    draw(done);
}

void TerminalProgress::finish() {
    if (lineOpen_) {
        draw(counting_ ? done_ : total_);
        endLine();
    }
}

void TerminalProgress::draw(std::size_t done) {
    drawn_ = std::chrono::steady_clock::now();
    lineOpen_ = true;
    if (counting_) {
        std::cerr << '\r' << label_ << ": " << done << " rows" << std::flush;
        return;
    }
    percent_ = done * 100 / total_;
    const std::size_t filled = done * barWidth / total_;
    // The counts only grow, so each drawing covers the one before it.
    std::cerr << '\r' << label_ << " [" << std::string(filled, '#')
              << std::string(barWidth - filled, '.') << "] " << percent_ << "% (" << done << " of "
              << total_ << ")" << std::flush;
}

void TerminalProgress::endLine() {
    if (lineOpen_) {
        std::cerr << '\n' << std::flush;
        lineOpen_ = false;
    }
}

}  // namespace vexa::tools

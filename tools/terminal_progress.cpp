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

void TerminalProgress::update(std::size_t done) {
    if (!lineOpen_) {
        return;
    }
    done = std::min(done, total_);
    if (done * 100 / total_ == percent_) {
        return;
    }
    if (std::chrono::steady_clock::now() - drawn_ < redrawInterval) {
        return;
    }
    draw(done);
}

void TerminalProgress::finish() {
    if (lineOpen_) {
        draw(total_);
        endLine();
    }
}

void TerminalProgress::draw(std::size_t done) {
    percent_ = done * 100 / total_;
    const std::size_t filled = done * barWidth / total_;
    // The counts only grow, so each drawing covers the one before it.
    std::cerr << '\r' << label_ << " [" << std::string(filled, '#')
              << std::string(barWidth - filled, '.') << "] " << percent_ << "% (" << done << " of "
              << total_ << ")" << std::flush;
    lineOpen_ = true;
    drawn_ = std::chrono::steady_clock::now();
}

void TerminalProgress::endLine() {
    if (lineOpen_) {
        std::cerr << '\n' << std::flush;
        lineOpen_ = false;
    }
}

}  // namespace vexa::tools

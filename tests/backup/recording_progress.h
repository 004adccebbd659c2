#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backup/core/run_progress.h"

namespace vexa::test {

// Keeps every report of a run and cancels when the test's condition says so.
class RecordingProgress : public backup::RunProgress {
public:
    struct Report {
        bool isFile = false;
        backup::Phase phase = backup::Phase::Progress;
        std::string fileName;
        double percent = 0;
    };

    // Called with the report just recorded and the number of reports before it.
    std::function<bool(const Report&, std::size_t)> cancelWhen = [](const Report&, std::size_t) {
        return false;
    };

    bool overall(double percent, backup::Phase phase) override {
        return record(Report{false, phase, {}, percent});
    }
    bool file(const std::string& fileName, double percent) override {
        return record(Report{true, backup::Phase::Progress, fileName, percent});
    }

    // How the test answers a failed file; every message is kept in `failures`.
    std::function<backup::FailureAnswer(const std::string&)> answerFailure =
        [](const std::string&) { return backup::FailureAnswer::Abort; };
    std::vector<std::string> failures;

    backup::FailureAnswer fileFailed(const std::string& message) override {
        failures.push_back(message);
        return answerFailure(message);
    }

    const std::vector<Report>& reports() const { return reports_; }

    std::vector<backup::Phase> phases() const {
        std::vector<backup::Phase> phases;
        for (const Report& report : reports_) {
            if (!report.isFile && report.phase != backup::Phase::Progress) {
                phases.push_back(report.phase);
            }
        }
        return phases;
    }

    // The file names in the order they were first reported.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const Report& report : reports_) {
            if (report.isFile && (names.empty() || names.back() != report.fileName)) {
                names.push_back(report.fileName);
            }
        }
        return names;
    }

private:
    bool record(const Report& report) {
        reports_.push_back(report);
        return !cancelWhen(report, reports_.size() - 1);
    }

    std::vector<Report> reports_;
};

}  // namespace vexa::test

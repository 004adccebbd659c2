// Compares a backup of a realistic table set with "zip -9 -j" of the same files, in the same
// run: wall time (goal: at most 0.6 of zip's), archive size (goal: at most 1.01 of zip's) and
// the longest gap between two progress reports (goal: a quarter of a second). The processor time
// of both is printed too: on a machine whose cores are busy with other work, the wall times say
// more about that work than about the backup.
//
//   backup_bench [megabytes=200] [rounds=1]
//
// Exits with 1 when a goal is missed.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "backup/core/backup_run.h"
#include "bench/table_set.h"
#include "platform/archive/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class GapMeter : public vexa::backup::RunProgress {
public:
    bool overall(double, vexa::backup::Phase) override { return tick(); }
    bool file(const std::string&, double) override { return tick(); }
    vexa::backup::FailureAnswer fileFailed(const std::string&) override {
        return vexa::backup::FailureAnswer::Abort;
    }
    double longestGapSeconds() const { return longest_.count(); }

private:
    bool tick() {
        const Clock::time_point now = Clock::now();
        longest_ = std::max(longest_, std::chrono::duration<double>(now - last_));
        last_ = now;
        return true;
    }
    Clock::time_point last_ = Clock::now();
    std::chrono::duration<double> longest_{0};
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double processorSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t megabytes = argc > 1 ? std::stoull(argv[1]) : 200;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 1;
    const fs::path work =
        fs::temp_directory_path() / ("vexa-bench-" + std::to_string(std::random_device()()));
    const fs::path tables = work / "tables";
    fs::create_directories(tables);
    std::printf("writing %llu MB of tables into %s\n", static_cast<unsigned long long>(megabytes),
                tables.c_str());
    vexa::bench::writeTableSet(tables, megabytes);

    std::vector<double> zipTimes;
    std::vector<double> ourTimes;
    double longestGap = 0;
    for (int round = 0; round < rounds; ++round) {
        fs::remove(work / "zip.zip");
        const double zipProcessorBefore = processorSeconds(RUSAGE_CHILDREN);
        Clock::time_point start = Clock::now();
        const std::string command =
            "cd '" + tables.string() + "' && zip -q -9 -j '" + (work / "zip.zip").string() + "' *";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "zip failed\n");
            return 2;
        }
        zipTimes.push_back(secondsSince(start));
        const double zipProcessor = processorSeconds(RUSAGE_CHILDREN) - zipProcessorBefore;

        GapMeter progress;
        const double ourProcessorBefore = processorSeconds(RUSAGE_SELF);
        start = Clock::now();
        vexa::backup::runBackup(tables, work / "ours.zip", progress,
                                vexa::archive::defaultCompressionWorkers());
        ourTimes.push_back(secondsSince(start));
        const double ourProcessor = processorSeconds(RUSAGE_SELF) - ourProcessorBefore;
        longestGap = std::max(longestGap, progress.longestGapSeconds());
        std::printf(
            "round %d: zip %.2f s wall %.2f s processor, backup %.2f s wall %.2f s "
            "processor\n",
            round + 1, zipTimes.back(), zipProcessor, ourTimes.back(), ourProcessor);
        std::fflush(stdout);
    }

    const double timeRatio = median(ourTimes) / median(zipTimes);
    const double sizeRatio = static_cast<double>(fs::file_size(work / "ours.zip")) /
                             static_cast<double>(fs::file_size(work / "zip.zip"));
    std::printf("workers %u\n", vexa::archive::defaultCompressionWorkers());
    std::printf("zip -9 -j: %.2f s, %llu bytes\n", median(zipTimes),
                static_cast<unsigned long long>(fs::file_size(work / "zip.zip")));
    std::printf("backup:    %.2f s, %llu bytes\n", median(ourTimes),
                static_cast<unsigned long long>(fs::file_size(work / "ours.zip")));
    std::printf(
        "time ratio %.3f (goal <= 0.6), size ratio %.4f (goal <= 1.01), "
        "longest progress gap %.3f s (goal <= 0.25)\n",
        timeRatio, sizeRatio, longestGap);
    fs::remove_all(work);
    return timeRatio <= 0.6 && sizeRatio <= 1.01 && longestGap <= 0.25 ? 0 : 1;
}

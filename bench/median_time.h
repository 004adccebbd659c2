#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace vexa::bench {

// The median wall time of a few runs of some work, in seconds; `prepare` runs before each run,
// off the clock (for work that changes what it works on, such as a table it writes).
template <typename Prepare, typename Work>
double medianSecondsAfter(Prepare prepare, Work work, int rounds = 5) {
    std::vector<double> seconds;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

template <typename Work>
double medianSeconds(Work work, int rounds = 5) {
    return medianSecondsAfter([] {}, work, rounds);
}

}  // namespace vexa::bench

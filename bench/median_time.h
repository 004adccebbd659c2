#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace vexa::bench {

// The median wall time of a few runs of some work, in seconds.
template <typename Work>
double medianSeconds(Work work, int rounds = 5) {
    std::vector<double> seconds;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

}  // namespace vexa::bench

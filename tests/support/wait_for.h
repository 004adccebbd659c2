#pragma once

#include <chrono>
#include <thread>

namespace vexa::test {

// Polls a condition until it holds or the time is up; returns whether it holds.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace vexa::test

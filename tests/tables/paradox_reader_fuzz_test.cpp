// A fixed-seed run of the damaged Paradox reader over patched sound tables; the libFuzzer target
// runs the same exercise without bounds on patches.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/tables/paradox_reader_exercise.h"

namespace vexa::tables {
namespace {

TEST(DamagedParadoxReader, NeverCrashesOrHangsOnPatchedTables) {
    std::mt19937 random(27182);
    for (int run = 0; run < 600; ++run) {
        std::vector<std::uint8_t> input(2 + 5 * (1 + random() % 6));
        for (std::uint8_t& b : input) {
            b = static_cast<std::uint8_t>(random());
        }
        // Aim most patches at the headers and first blocks, where the structure lives.
        for (std::size_t at = 5; at + 5 <= input.size(); at += 5) {
            if (random() % 4 != 0) {
                input[at + 1] = static_cast<std::uint8_t>(random() % 12);
                input[at + 2] = 0;
                input[at + 3] &= 0xC0;
            }
        }
        exerciseParadoxReader(input.data(), input.size());
    }
}

}  // namespace
}  // namespace vexa::tables

#pragma once

#include <cstddef>
#include <vector>

#include "convert/walk_progress.h"

namespace vexa::test {

// Every range and position a walk over the work area reported, in order.
struct RecordedProgress {
    std::vector<std::size_t> ranges;
    std::vector<std::size_t> positions;

    convert::WalkProgress sink() {
        return {[this](std::size_t count) { ranges.push_back(count); },
                [this](std::size_t done) { positions.push_back(done); }};
    }
};

}  // namespace vexa::test

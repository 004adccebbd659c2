#pragma once

#include <cstddef>
#include <functional>

namespace vexa::convert {

// Where a walk over the work area shows how far it has come: the number of records it will
// visit, once, when it is known and not zero; then, before each record, the number of records
// done so far. Either may be left empty.
struct WalkProgress {
    std::function<void(std::size_t recordCount)> setRange{};
    std::function<void(std::size_t done)> setPosition{};

    void range(std::size_t recordCount) const {
        if (setRange && recordCount != 0) {
            setRange(recordCount);
        }
    }
    void position(std::size_t done) const {
        if (setPosition) {
            setPosition(done);
        }
    }
};

}  // namespace vexa::convert

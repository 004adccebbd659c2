#pragma once

#include <cstdint>
#include <functional>

namespace vexa::archive {

// Told how many bytes of the current file are done; returns false to stop the work at once.
using ByteProgress = std::function<bool(std::uint64_t bytesDone)>;

}  // namespace vexa::archive

#pragma once

#include <cstdint>
#include <filesystem>

namespace vexa::bench {

// Writes a logger's table set of about `megabytes` into `folder`: a large contact log with its
// index and memo files, the work area, the reference tables and the report tables, filled with
// fixed-width records of the kind the logger keeps (call signs, names, dates, frequencies,
// comments, zero padding).
void writeTableSet(const std::filesystem::path& folder, std::uint64_t megabytes);

}  // namespace vexa::bench

#pragma once

#include <cstddef>
#include <filesystem>

namespace vexa::bench {

// Writes a deterministic ADIF file of `records` contacts (about 280 bytes each) behind a header,
// the fields a general logger exports; returns its size in bytes.
std::size_t writeAdifFile(const std::filesystem::path& path, std::size_t records);

}  // namespace vexa::bench

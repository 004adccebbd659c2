#pragma once

#include <filesystem>

namespace vexa::tables {

// Repairs a keyed Paradox table whose records are sound and in key order along the block chain:
// the header's counts and free block list are set from the chain, and the primary index is
// written anew (beside the old one, then renamed over it). A table whose chain is out of key
// order is refused: that is not repaired by an index.
void rebuildParadoxIndex(const std::filesystem::path& dbPath);

}  // namespace vexa::tables

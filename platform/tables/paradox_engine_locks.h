#pragma once

#include <filesystem>
#include <string>

namespace vexa::tables {

// The lock files the database engine keeps in a table's folder while it has tables open there:
// the table's own TABLE.LCK, and the folder's PDOXUSRS.LCK and PARADOX.LCK. Their contents are
// the engine's; that one exists is enough to leave the table alone, since the engine holds
// blocks of it in memory and would not see our changes. Returns the path of the first lock file
// found (names compared without regard to case), or an empty path.
std::filesystem::path engineLockFile(const std::filesystem::path& dbPath);

}  // namespace vexa::tables

#include "platform/tables/paradox_engine_locks.h"

#include <system_error>

#include "platform/tables/dbf_structure.h"

namespace vexa::tables {

std::filesystem::path engineLockFile(const std::filesystem::path& dbPath) {
    std::filesystem::path tableLock = dbPath.filename();
    tableLock.replace_extension(".LCK");
    const std::string names[] = {tableLock.string(), "PDOXUSRS.LCK", "PARADOX.LCK"};
    const std::filesystem::path folder =
        dbPath.has_parent_path() ? dbPath.parent_path() : std::filesystem::path(".");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        for (const std::string& lock : names) {
            if (sameFieldName(name, lock)) {
                return entry.path();
            }
        }
    }
    return {};
}

}  // namespace vexa::tables

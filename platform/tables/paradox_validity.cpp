#include "platform/tables/paradox_validity.h"

#include <vector>

#include "platform/tables/little_endian.h"
#include "platform/tables/table_error.h"
#include "platform/tables/table_file.h"

namespace vexa::tables {
namespace {

constexpr std::size_t checkCountAt = 2;
constexpr std::size_t checksEndAt = 0x0D;
constexpr std::size_t requiredFlagAt = 2;
constexpr std::uint64_t largestValidityFile = 1 << 20;

}  // namespace

ParadoxValidity readParadoxValidity(const std::filesystem::path& path, std::size_t fieldCount) {
    const TableFile file(path, TableFile::Mode::read);
    ParadoxValidity v;
    v.name = file.name();
    const std::uint64_t size = file.size();
    if (size < validityEntriesStart || size > largestValidityFile) {
        fail(v.name, "is not a validity-check file of a fitting size");
    }
    std::vector<std::uint8_t> bytes(size);
    file.readAt(0, bytes);
    v.linkedByte = bytes[0];
    const std::size_t count = bytes[checkCountAt];
    const std::uint32_t checksEnd = readU32(&bytes[checksEndAt]);
    if (checksEnd != validityEntriesStart + count * validityEntrySize || checksEnd > size) {
        // Checks with minimum, maximum, default or picture values take more room; this program
        // does not read those.
        v.unreadable = "its validity checks hold values this program does not read";
        return v;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &bytes[validityEntriesStart + i * validityEntrySize];
        if (entry[0] >= fieldCount) {
            v.unreadable = "its validity checks name field " + std::to_string(entry[0] + 1) +
                           ", which the table does not have";
            return v;
        }
        for (std::size_t k = 1; k < validityEntrySize; ++k) {
            if (k != requiredFlagAt && entry[k] != 0) {
                v.unreadable = "its validity checks hold values this program does not read";
                return v;
            }
        }
        if (entry[requiredFlagAt] == 1) {
            v.requiredFields.push_back(entry[0]);
        }
    }
    return v;
}

}  // namespace vexa::tables

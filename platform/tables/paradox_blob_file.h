#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/tables/paradox_header.h"
#include "platform/tables/table_file.h"

namespace vexa::tables {

// The .MB file of a Paradox table, which holds the BLOB values that do not fit their field's
// leader. It is only read: the blobs this program writes are blank, which the .MB never sees.
class ParadoxBlobFile {
public:
    explicit ParadoxBlobFile(const std::filesystem::path& path);

    const std::string& name() const { return file_.name(); }
    // The value of a BLOB field whose record bytes start at `value`; errors name the record and
    // field.
    std::string read(const std::uint8_t* value, const ParadoxField& field,
                     std::uint32_t record) const;

private:
    TableFile file_;
    std::uint64_t size_;
};

// The value of a BLOB field that needs no .MB: blank, or wholly in the leader. Nothing when the
// value lives in the .MB.
bool blobInLeader(const std::uint8_t* value, const ParadoxField& field, std::string& content);
// The .MB offset a BLOB value points to (0 when it needs none).
std::uint32_t blobOffset(const std::uint8_t* value, const ParadoxField& field);

}  // namespace vexa::tables

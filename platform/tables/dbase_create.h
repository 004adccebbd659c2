#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tables/dbf_structure.h"
#include "platform/tables/mdx_file.h"

namespace vexa::tables {

// A new dBASE IV table with a production index holding these tags, each on one field; refuses to
// overwrite either file.
void createDbaseTable(const std::filesystem::path& dbfPath, std::vector<DbfField> fields,
                      const std::vector<MdxTagDefinition>& tags, std::uint8_t driverId);

// The logger's work area, LogImp.DBF with LogImp.MDX, in folder; returns the .DBF path.
std::filesystem::path createWorkArea(const std::filesystem::path& folder);

// The work area's fields and index tags.
std::vector<DbfField> workAreaFields();
std::vector<MdxTagDefinition> workAreaTags();

}  // namespace vexa::tables

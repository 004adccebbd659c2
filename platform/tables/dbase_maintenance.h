#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tables/mdx_file.h"

namespace vexa::tables {

// Every problem of a dBASE table and its production index: the header against the file, each
// record's deletion mark and its date and boolean values, and each index tag's structure, order
// and counts against the keys the records make (deleted records keep their keys). Empty when
// the table is sound.
std::vector<std::string> checkDbaseTable(const std::filesystem::path& dbfPath);

class DbaseTable;

// The definitions of an index file's tags, each on one field.
std::vector<MdxTagDefinition> indexDefinitions(const MdxFile& mdx);

// Writes a production index with these tags anew from the records of an open table, beside the
// old file and renamed over it.
void writeIndexFromRecords(const DbaseTable& table, const std::filesystem::path& mdxPath,
                           const std::vector<MdxTagDefinition>& definitions);

// Writes the production index anew from the records (beside the old one, then renamed over it).
// The tags are those of the old index; when it no longer opens and the table is the work area,
// the work area's tags.
void rebuildDbaseIndex(const std::filesystem::path& dbfPath);

}  // namespace vexa::tables

#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vexa::tables {

// Every problem of a dBASE table and its production index: the header against the file, each
// record's deletion mark and its date and boolean values, and each index tag's structure, order
// and counts against the keys the records make (deleted records keep their keys). Empty when
// the table is sound.
std::vector<std::string> checkDbaseTable(const std::filesystem::path& dbfPath);

class DbaseTable;

// Writes the production index of an open table anew from its records, beside the old file and
// renamed over it.
void writeIndexFromRecords(const DbaseTable& table);

// Writes the production index anew from the records (beside the old one, then renamed over it).
void rebuildDbaseIndex(const std::filesystem::path& dbfPath);

}  // namespace vexa::tables

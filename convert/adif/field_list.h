#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vexa::adif {

// The work-area field names offered for mapping: the lines of the field list file, each exactly
// as written, whatever its line ends (CR LF, LF or CR). Throws AdifError "Cannot open file %s".
std::vector<std::string> readFieldList(const std::filesystem::path& path);

// Letter case ignored, the order of the work-area field list.
bool precedesIgnoringCase(const std::string& a, const std::string& b);

}  // namespace vexa::adif

#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::tools {

// RFC 4180: fields separated by commas, quoted when they hold a comma, a quote or a line break,
// quotes doubled inside; rows end with CRLF.
std::string csvRow(const std::vector<std::string>& fields);

// The next row of the stream, or nothing at its end. A quoted field that never closes throws
// std::runtime_error naming the row.
std::optional<std::vector<std::string>> readCsvRow(std::istream& in, std::size_t rowNumber);

}  // namespace vexa::tools

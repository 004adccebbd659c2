#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vexa::viewer {

constexpr std::size_t gridColumnCount = 8;

// Row 0 of the net list grid.
constexpr std::array<const char*, gridColumnCount> gridHeadings = {
    "Active Net in Progress", "Net Date", "NCS Name", "NCS", "Freq", "Band", "Mode", "Logger"};

// One grid row: column 0 the display name, columns 1 to 7 the header values, and the net file's
// full server name behind it.
struct NetRow {
    std::string fileName;
    std::array<std::string, gridColumnCount> cells;
};

// The file name without its last 15 characters (the logger's date and time suffix).
std::string displayNameOf(std::string_view fileName);

// The grid row of a net file: the header labels are looked for in the first eleven lines (CR LF,
// LF or CR ends a line); a line holding a label gives that label's column the line without the
// label, trimmed of blanks and control characters. A later line wins over an earlier one.
NetRow netRowOf(std::string_view fileName, std::string_view text);

}  // namespace vexa::viewer

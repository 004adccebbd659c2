#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexa::tables {

// Every failure of the table layer: a file that cannot be opened, read or written, a damaged or
// hostile file, a value that does not fit, a misuse of a cursor. The message names the file and,
// where they are known, the record (numbered from 1, as the engine counts) and the field.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "FILE: PROBLEM", "FILE: record N: PROBLEM", "FILE: record N, field F: PROBLEM".
std::string describeProblem(std::string_view file, std::string_view problem,
                            std::uint32_t record = 0, std::string_view field = {});

[[noreturn]] void fail(std::string_view file, std::string_view problem, std::uint32_t record = 0,
                       std::string_view field = {});

}  // namespace vexa::tables

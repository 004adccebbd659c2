#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vexa::adif {

// Writes UTF-8 text in a table's single-byte Windows code page. A character the code page lacks,
// and a byte that is not part of well-formed UTF-8, becomes "?".
class CodePageEncoder {
public:
    // The code page a table names (0 or one not known here: 1252).
    explicit CodePageEncoder(int codePage);

    std::string encode(std::string_view utf8) const;

private:
    std::unordered_map<char32_t, char> upperHalf_;
};

}  // namespace vexa::adif

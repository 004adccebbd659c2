#pragma once

#include <string>
#include <string_view>

namespace vexa::tools {

// The tables' single-byte text and the tool's UTF-8. Code page 1252 (and unknown pages, taken
// as 1252) map through the Windows table; 437 and 850 through theirs for the upper half.
std::string toUtf8(std::string_view text, int codePage);
// Characters the code page cannot hold throw std::runtime_error naming them.
std::string fromUtf8(std::string_view text, int codePage);

}  // namespace vexa::tools

#pragma once

#include <string_view>

namespace vexa::backup {

// Whether a bare file name matches a mask as the logger's platform matches them: "*" stands for
// any run of characters, "?" for one, letters compare without regard to case, and a mask ending
// in ".*" also takes a name without any extension.
bool matchesMask(std::string_view name, std::string_view mask);

// Whether two file names are the same name on the logger's platform, where letters compare
// without regard to case.
bool sameFileName(std::string_view a, std::string_view b);

}  // namespace vexa::backup

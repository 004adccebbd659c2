#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa::ftp {

struct ListingEntry {
    enum class Kind { File, Directory, Link, Other };
    Kind kind = Kind::Other;
    std::string name;

    bool operator==(const ListingEntry&) const = default;
};

// Parses the reply of a LIST command, in the Unix "ls -l" form or the DOS/IIS form. The name is
// taken from its fixed place after the date and time columns, so names with leading or doubled
// blanks come out whole. Lines in neither form (totals, banners) are skipped.
std::vector<ListingEntry> parseListing(std::string_view text);

}  // namespace vexa::ftp

#pragma once

#include <string>
#include <string_view>

namespace vexa::archive {

// The bytes of a ZIP entry name and whether the entry must be flagged as holding UTF-8.
struct EntryName {
    std::string bytes;
    bool utf8 = false;
};

// A file name as the backup archives store it: in the OEM code page (CP437) that DOS-era tools
// and the logger's own platform read without a flag, whenever every character has a place there.
// A name with a character outside CP437 is stored as UTF-8 with the UTF-8 flag, so that it
// survives instead of turning into question marks; a name that is not valid UTF-8 at all is
// stored as its bytes.
EntryName toEntryName(std::string_view utf8Name);

}  // namespace vexa::archive

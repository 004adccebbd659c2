#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tables/dbf_structure.h"

namespace vexa::tables {

// A filter text of the form FIELD = VALUE (or <>), several joined by "and": the field name
// matched without regard to case; the value True or False for a boolean field, a quoted text
// ('...' or "...") or a bare word for a text field, a date as 'YYYY-MM-DD', a number for a numeric
// field. Anything else is refused with an error that names the filter text.
class RecordFilter {
public:
    static RecordFilter parse(std::string_view file, std::string_view text,
                              const DbfStructure& structure);

    bool accepts(std::string_view file, std::uint32_t record, const std::uint8_t* bytes) const;
    const std::string& text() const { return text_; }

private:
    struct Condition {
        const DbfField* field;
        bool equal;
        std::string value;  // as fieldText() gives it
    };
    std::string text_;
    std::vector<Condition> conditions_;
};

}  // namespace vexa::tables

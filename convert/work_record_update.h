#pragma once

#include <string>

#include "convert/walk_progress.h"
#include "platform/tables/table_cursor.h"

namespace vexa::convert {

// The defaults panel's texts, in the work area's code page, as they stand when "Update" runs.
struct FieldDefaults {
    std::string frequency{};
    std::string band{};
    std::string mode{};
    std::string country{};
    std::string myCall{};
    std::string antenna{};
    std::string rig{};
    std::string power{};
};

// "Update": brings every work record the cursor walks (through the duplicate filter when it is
// on) into the contact log's form: QSL flags, mobile and portable markers, state capital and low
// power remarks, mode and band names, a band from the frequency, the defaults for blank fields,
// "none" for a blank time, and the state of a fixed station from the licence-holder table (its
// active index on Call). Each record is visited once, in the order the walk began with, even when
// its new call sign moves it. The cursor ends on the first record.
void updateWorkArea(tables::TableCursor& workArea, tables::TableCursor& licenceHolders,
                    const FieldDefaults& defaults, const WalkProgress& progress = {});

// The band of a frequency in megahertz written with a point; empty for any other text and for a
// frequency outside the five ranges the logger knows.
std::string bandOfFrequency(std::string_view frequency);

}  // namespace vexa::convert

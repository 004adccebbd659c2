#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tables/table_cursor.h"

namespace vexa::adif {

struct ProcessResult {
    std::size_t recordCount = 0;     // end-of-record markers passed
    std::size_t recordsWritten = 0;  // work-area records posted
    // Lines ending with CR LF: for each mapped tag its work-area name and its trimmed data;
    // "=== END OF RECORD ===" after each end-of-record marker. One text rather than a list of
    // lines, which would take several times the memory of the file for a large one.
    std::string trace;
};

// Called after each end-of-record marker with the count so far.
using ProcessProgress = std::function<void(std::size_t recordCount)>;

struct ProcessInput {
    std::string_view text;                    // the records part of the loaded file
    bool utf8 = false;                        // its values are converted to the table's code page
    const std::vector<std::string>& entries;  // the fields-found list, mapping entries among them
};

// Appends one work-area record per ADIF record that holds a mapped tag, writing the fields that
// the mapped names stand for, and flushes the cursor at the end, also when the run fails. A record
// that no end-of-record marker closed, or that was in hand when the run failed, is cancelled; the
// error names the ADIF record.
ProcessResult processRecords(const ProcessInput& input, tables::TableCursor& workArea,
                             const ProcessProgress& progress = {});

}  // namespace vexa::adif

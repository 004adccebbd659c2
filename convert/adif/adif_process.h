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
};

// Called after each end-of-record marker with the count so far.
using ProcessProgress = std::function<void(std::size_t recordCount)>;

// Receives the trace one line at a time, without its line end: for each mapped tag its work-area
// name, then its trimmed data; "=== END OF RECORD ===" after each end-of-record marker. Only the
// caller that shows it keeps it: for a large file it takes about half the file's size.
using ProcessTrace = std::function<void(std::string_view line)>;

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
                             const ProcessProgress& progress = {}, const ProcessTrace& trace = {});

}  // namespace vexa::adif

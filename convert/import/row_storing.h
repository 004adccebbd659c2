#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/import/data_formats.h"
#include "convert/import/import_mapping.h"
#include "convert/import/source_table.h"
#include "platform/tables/dbf_structure.h"
#include "platform/tables/table_cursor.h"
#include "platform/ui/single_byte_text.h"

namespace vexa::importing {

// One destination field's value for one row, ready for the cursor. Text is already in the
// table's code page; a value that is nothing leaves the field blank.
struct StoredValue {
    const tables::DbfField* field = nullptr;
    std::optional<std::string> text;
    std::optional<tables::DayNumber> day;
    std::optional<bool> truth;
};

// Why a row cannot be stored: names the field, the source column and the value.
struct RowProblem {
    QString reason;
};

// Turns source rows into destination values by a mapping, with the data formats. Text goes into
// text fields without its surrounding spaces, in the table's code page; dates come from date
// cells, from day numbers and from text in the chosen date format; booleans from boolean cells,
// numbers (non-zero is true) and the true and false texts. An empty cell leaves its field blank.
class RowConverter {
public:
    // Throws ImportError when the mapping names a field the destination lacks, a column the
    // source lacks, or a field of a kind no value can be imported into.
    RowConverter(const QStringList& columns, const Mapping& mapping,
                 const std::vector<tables::DbfField>& destination, const DataFormats& formats,
                 int codePage);

    // The values of one row, or the problem of the first value that cannot be stored.
    std::vector<StoredValue> convert(const Row& row, std::optional<RowProblem>& problem) const;

    // Field name and column index of each assigned destination row, in mapping order.
    struct Assignment {
        tables::DbfField field;
        QString column;
        std::size_t columnIndex = 0;
    };
    const std::vector<Assignment>& assignments() const { return assignments_; }

private:
    std::vector<Assignment> assignments_;
    DataFormats formats_;
    mutable ui::CodePageEncoder encoder_;
};

struct SkippedRow {
    long long rowNumber = 0;  // as the user sees it in the source
    QString reason;
};

struct ImportOutcome {
    enum class End { completed, cancelled, failed };
    End end = End::completed;
    std::size_t imported = 0;
    std::size_t skipped = 0;
    std::vector<SkippedRow> firstSkipped;  // the first few, for the closing message
    QString failure;                       // the error that ended a failed import
};

// Called before each row with the rows done so far; false cancels the import there.
using ImportProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Stores rows one at a time, as storeRows() does with a whole table: for rows handed on while
// their source is still being read.
class RowStorer {
public:
    RowStorer(const RowConverter& converter, tables::TableCursor& destination);
    RowStorer(const RowStorer&) = delete;
    RowStorer& operator=(const RowStorer&) = delete;

    // Appends the row, or leaves it out when it cannot be stored. False once a table error has
    // ended the import as failed.
    bool store(long long rowNumber, const Row& row);
    // Ends the import as failed, for an error met outside the table (the source's).
    void fail(const QString& failure);
    // Flushes the cursor and tells how the import ended.
    ImportOutcome finish(bool cancelled);

private:
    const RowConverter& converter_;
    tables::TableCursor& destination_;
    ImportOutcome outcome_;
};

// Appends one record per row that can be stored; a row that cannot is left out and the import
// goes on. A table error ends the import as failed. Cancelling stops before the next row. In
// every case the rows stored before stay and the cursor is flushed.
ImportOutcome storeRows(const SourceTable& table, const RowConverter& converter,
                        tables::TableCursor& destination, const ImportProgress& progress = {});

// What the user reads when the import has ended: whether it completed, was cancelled or failed,
// the rows imported and skipped, and the first reasons for skipping.
QString closingMessage(const ImportOutcome& outcome);

}  // namespace vexa::importing

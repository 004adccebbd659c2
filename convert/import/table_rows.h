#pragma once

#include <QStringList>
#include <utility>
#include <vector>

#include "convert/import/source_table.h"

namespace vexa::importing {

// Takes a source table row by row as it is read, so that the rows can be stored while the rest of
// the file is still being read: first the column names, then each row in turn. Throwing stops the
// reading; the error reaches the reader's caller.
class TableRows {
public:
    virtual ~TableRows() = default;
    virtual void columns(const QStringList& names) = 0;
    // `number` is the row's number as the user sees it in the source. Returns false when no
    // further rows are wanted.
    virtual bool row(long long number, Row& row) = 0;
};

// Takes the rows of a grid (spreadsheet, HTML or text) one at a time, from its first row on, and
// hands on those a RowChoice keeps, as tableFromGrid() does with the whole grid. The column names
// are those the header row gives; a column beyond the header is not named, as no later row can
// be waited for, so a row may hold more cells than there are names.
class GridRowChooser {
public:
    GridRowChooser(const RowChoice& choice, TableRows& out);
    // The next row of the grid. Returns false when no further rows are wanted.
    bool gridRow(Row& row);
    // After the last row of the grid.
    void end();

private:
    bool wanted(long long number) const { return number >= first_ && number <= last_; }
    void nameColumns(const Row* header);

    RowChoice choice_;
    TableRows& out_;
    long long first_;
    long long last_;
    long long number_ = 0;  // of the last row taken
    bool named_ = false;
    bool stopped_ = false;  // the receiver wants no further rows
    // Rows wanted before the header row is reached; kept until the columns are known.
    std::vector<std::pair<long long, Row>> held_;
};

}  // namespace vexa::importing

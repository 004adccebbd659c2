#pragma once

#include <QString>
#include <stdexcept>
#include <utility>

namespace vexa::importing {

// Every failure to read a source. The message names the file and, where they apply, the table or
// sheet and the row (numbered from 1, as the user sees them).
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Place {
    Place(QString fileName, QString tableName = {}, long long rowNumber = 0)
        : file(std::move(fileName)), table(std::move(tableName)), row(rowNumber) {}

    QString file;
    QString table;      // sheet or table; empty for single-table sources
    long long row = 0;  // 0 when no row applies
};

// "FILE: PROBLEM", "FILE, sheet S: PROBLEM", "FILE, sheet S, row N: PROBLEM".
[[noreturn]] void failAt(const Place& place, const QString& problem);

}  // namespace vexa::importing

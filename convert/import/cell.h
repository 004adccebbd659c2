#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

namespace vexa::importing {

enum class CellKind : std::uint8_t { empty, text, number, dateTime, boolean };

// One value as the source holds it. `text` is what the source shows (for a typed spreadsheet
// cell, a plain rendering of its value: numbers as the shortest exact decimal, dates as
// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", times as "HH:mm:ss", booleans as "True"/"False"); the
// typed member that matches `kind` holds the value itself. Text sources give only text and
// empty cells: their values are read later with the chosen data formats.
//
// A date-time is a reading of calendar and clock as the source gives it, in no time zone. It is
// held in UTC, so that no zone's rules touch it: in local time a clock reading inside the hour
// that summer time skips does not exist and would be lost, and each one would cost a look at the
// zone.
//
// The small members come last, where they share one word (48 bytes a cell on 64-bit systems): a
// sheet holds millions of cells.
struct Cell {
    QString text;
    double number = 0;
    QDateTime dateTime;  // in UTC
    CellKind kind = CellKind::empty;
    bool hasDate = false;  // of a dateTime cell: which parts the source gave
    bool hasTime = false;
    bool truth = false;

    static Cell fromText(QString text);
    static Cell fromNumber(double value);
    static Cell fromDateTime(QDate date, QTime time, bool hasDate, bool hasTime);
    static Cell fromBoolean(bool value);
};

// The shortest decimal that reads back as the same double, without exponent for ordinary sizes.
QString numberText(double value);

// numberText() of a finite value as the ASCII characters it is made of, written into `buffer`:
// for those who want bytes, without a QString between.
std::string_view numberCharacters(double value, std::array<char, 64>& buffer);

}  // namespace vexa::importing

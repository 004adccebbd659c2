#pragma once

#include <QString>

#include "convert/import/cell.h"

namespace vexa::importing {

// What a number format shows of a serial date-time number.
enum class DateShown { none, date, time, dateTime };

// Built-in Excel formats 14-17 and 22 show dates, 18-21 and 45-47 times; they carry no format
// code in the file.
DateShown builtInDateFormat(int formatId);
// From a format code: date parts (d, y, or m not next to h/s) and time parts (h, s, AM/PM),
// ignoring quoted text, escaped characters and bracketed colours and conditions; an elapsed
// time ([h]) counts as time.
DateShown dateFormatOf(const QString& formatCode);

// A serial day number (days since 30 December 1899, the fraction being the time of day) as a
// cell. With the 1900 date system serials below 61 are moved by one day, since that system
// counts a 29 February 1900 that never was. `date1904` counts days from 1 January 1904.
Cell serialDateCell(double serial, DateShown shown, bool date1904);

}  // namespace vexa::importing
